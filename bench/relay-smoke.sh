# Sourced by the smoke runs of the relay's tools: a relay of their own on a free loopback port, stopped by its
# pid however the script ends, and a failure that shows the last lines of what the run wrote.
#
#   start_relay RELAY_BINARY [RELAY OPTIONS...]   starts it; sets relay_pid and port
#   fail MESSAGE                                  reports, shows $work/{$shown_files}, exits 1
#
# The caller sets shown_files (names of files in $work) before it may fail.

work=$(mktemp -d)
relay_pid=
port=
shown_files=()

stop_relay() {
    if [[ -n $relay_pid ]] && kill -0 "$relay_pid" 2>/dev/null; then
        kill -TERM "$relay_pid" 2>/dev/null || true
        for _ in $(seq 50); do
            kill -0 "$relay_pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$relay_pid" 2>/dev/null || true
        wait "$relay_pid" 2>/dev/null || true
    fi
    relay_pid=
}

cleanup() {
    stop_relay
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "smoke: $1" >&2
    for file in "${shown_files[@]}" relay.log; do
        [[ -s $work/$file ]] || continue
        echo "--- $file (last lines)" >&2
        tail -n 40 "$work/$file" >&2
    done
    exit 1
}

start_relay() {
    local binary=$1
    shift
    "$binary" --listen 127.0.0.1:0 "$@" 2>"$work/relay.log" &
    relay_pid=$!
    for _ in $(seq 100); do
        port=$(sed -n 's/^pellandry-relay listening on 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$work/relay.log")
        [[ -n $port ]] && return 0
        kill -0 "$relay_pid" 2>/dev/null || fail "the relay ended before it was listening"
        sleep 0.1
    done
    fail "the relay did not say where it listens within 10 s"
}
