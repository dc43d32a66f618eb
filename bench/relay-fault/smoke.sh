#!/usr/bin/env bash
# A short fault run through a real relay on a free loopback port, started with short limits: 10 healthy
# rooms, 100 junk clients. Passes when the fault tool exits 0. The relay is stopped by its pid however the
# script ends.
#
#   smoke.sh PELLANDRY_RELAY PELLANDRY_RELAY_FAULT [SLACK_MS]
#
# SLACK_MS (default 3000) is the time allowed past each of the relay's limits; a sanitized build, several
# times slower, is given more, and the play lasts that much longer so that it still outlasts the limits.
set -euo pipefail

relay_binary=$1
fault_binary=$2
slack_ms=${3:-3000}
play_seconds=$(( 5 + (slack_ms - 3000 + 999) / 1000 ))
(( play_seconds >= 5 )) || play_seconds=5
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
    for file in fault.out fault.err relay.log; do
        [[ -s $work/$file ]] || continue
        echo "--- $file (last lines)" >&2
        tail -n 40 "$work/$file" >&2
    done
    exit 1
}

"$relay_binary" --listen 127.0.0.1:0 --handshake-timeout-ms 1000 --idle-timeout-ms 2000 --ping-interval-ms 1000 \
    2>"$work/relay.log" &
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
"$fault_binary" --server "ws://127.0.0.1:$port" --rooms 10 --junk 100 --warm-seconds 1 \
    --play-seconds "$play_seconds" --slack-ms "$slack_ms" --handshake-timeout-ms 1000 --idle-timeout-ms 2000 >"$work/fault.out" 2>"$work/fault.err" || status=$?
cat "$work/fault.out"
[[ $status -eq 0 ]] || fail "the fault tool exited with $status"
grep -qx 'passed' "$work/fault.out" || fail "the fault tool did not pass"
kill -0 "$relay_pid" 2>/dev/null || fail "the relay ended during the run"
echo "smoke: passed"
