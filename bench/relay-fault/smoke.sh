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
source "$(dirname "$0")/../relay-smoke.sh"
shown_files=(fault.out fault.err)

# Every client comes from 127.0.0.1: the limits of one address would turn the junk away at hello before it
# could test the limits it is made for.
start_relay "$relay_binary" --handshake-timeout-ms 1000 --idle-timeout-ms 2000 --ping-interval-ms 1000 \
    --max-connections-per-address 100000 --max-rooms-per-address 100000

status=0
"$fault_binary" --server "ws://127.0.0.1:$port" --rooms 10 --junk 100 --warm-seconds 1 \
    --play-seconds "$play_seconds" --slack-ms "$slack_ms" --handshake-timeout-ms 1000 --idle-timeout-ms 2000 >"$work/fault.out" 2>"$work/fault.err" || status=$?
cat "$work/fault.out"
[[ $status -eq 0 ]] || fail "the fault tool exited with $status"
grep -qx 'passed' "$work/fault.out" || fail "the fault tool did not pass"
kill -0 "$relay_pid" 2>/dev/null || fail "the relay ended during the run"
echo "smoke: passed"
