#!/usr/bin/env bash
# A short load through a real relay on a free loopback port: 20 rooms, 5 events per second per client for
# about 3 seconds. Passes when the load tool exits 0 and reports no error. The relay is stopped by its pid
# however the script ends.
#
#   smoke.sh PELLANDRY_RELAY PELLANDRY_RELAY_LOAD
set -euo pipefail

relay_binary=$1
load_binary=$2
source "$(dirname "$0")/../relay-smoke.sh"
shown_files=(load.out load.err)

# Every client comes from 127.0.0.1, which the relay's limits of one address would soon turn away.
start_relay "$relay_binary" --max-connections-per-address 100000 --max-rooms-per-address 100000

status=0
"$load_binary" --server "ws://127.0.0.1:$port" --rooms 20 --rate 5 --seconds 3 >"$work/load.out" 2>"$work/load.err" ||
    status=$?
cat "$work/load.out"
[[ $status -eq 0 ]] || fail "the load tool exited with $status"
grep -qx 'errors: 0' "$work/load.out" || fail "the load tool did not report zero errors"
grep -q '^events: 600 sent, 600 received' "$work/load.out" || fail "not every event was sent and received"
kill -0 "$relay_pid" 2>/dev/null || fail "the relay ended during the load"
echo "smoke: passed"
