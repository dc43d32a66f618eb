#!/usr/bin/env bash
# A short load through a real relay on a free loopback port: 20 rooms, 5 events per second per client for
# about 3 seconds. Passes when the load tool exits 0 and reports no error. The relay is stopped by its pid
# however the script ends.
#
#   smoke.sh PELLANDRY_RELAY PELLANDRY_RELAY_LOAD
set -euo pipefail

relay_binary=$1
load_binary=$2
work=$(mktemp -d)
relay_pid=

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
    for file in load.out load.err relay.log; do
        [[ -s $work/$file ]] || continue
        echo "--- $file (last lines)" >&2
        tail -n 40 "$work/$file" >&2
    done
    exit 1
}

"$relay_binary" --listen 127.0.0.1:0 2>"$work/relay.log" &
relay_pid=$!

port=
for _ in $(seq 100); do
    port=$(sed -n 's/^pellandry-relay listening on 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$work/relay.log")
    [[ -n $port ]] && break
    kill -0 "$relay_pid" 2>/dev/null || fail "the relay ended before it was listening"
    sleep 0.1
done
[[ -n $port ]] || fail "the relay did not say where it listens within 10 s"

status=0
"$load_binary" --server "ws://127.0.0.1:$port" --rooms 20 --rate 5 --seconds 3 >"$work/load.out" 2>"$work/load.err" ||
    status=$?
cat "$work/load.out"
[[ $status -eq 0 ]] || fail "the load tool exited with $status"
grep -qx 'errors: 0' "$work/load.out" || fail "the load tool did not report zero errors"
grep -q '^events: 600 sent, 600 received' "$work/load.out" || fail "not every event was sent and received"
kill -0 "$relay_pid" 2>/dev/null || fail "the relay ended during the load"
echo "smoke: passed"
