#!/usr/bin/env bash
# The relay's resident memory, read from /proc, over a short load whose rooms all fill their replay logs:
# 500 rooms of two, 20 events per second per client for 6 seconds (a room's log is full after about 2).
# Passes when the memory gained per connection at its peak stays within the figure docs/architecture.md
# gives (with a margin for a small run), and when, once every room has ended and the relay has said that it
# gave the freed memory back, at most half of the gain is still resident. (Not all of it comes back: Asio
# keeps each connection's reactor state for the next socket, and those small blocks, spread over the heap,
# keep their pages.)
#
#   memory.sh PELLANDRY_RELAY PELLANDRY_RELAY_LOAD
set -euo pipefail

relay_binary=$1
load_binary=$2
source "$(dirname "$0")/../relay-smoke.sh"
shown_files=(load.out load.err)

rooms=500
connections=$((2 * rooms))
max_kib_per_connection=18

# One loop, whose figures docs/architecture.md gives: glibc gives each loop's thread a heap arena of its own,
# and each arena keeps back some of what was freed in it, so a relay of many loops on a small run keeps more.
start_relay "$relay_binary" --threads 1 --max-connections-per-address 100000 --max-rooms-per-address 100000
resident() { awk '/^VmRSS:/ { print $2 }' "/proc/$relay_pid/status"; }
before=$(resident)

"$load_binary" --server "ws://127.0.0.1:$port" --rooms $rooms --rate 20 --seconds 6 >"$work/load.out" 2>"$work/load.err" &
load_pid=$!
peak=$before
while kill -0 "$load_pid" 2>/dev/null; do
    now=$(resident)
    ((now > peak)) && peak=$now
    sleep 0.1
done
status=0
wait "$load_pid" || status=$?
cat "$work/load.out"
[[ $status -eq 0 ]] || fail "the load tool exited with $status"
grep -qx 'errors: 0' "$work/load.out" || fail "the load tool did not report zero errors"

# Every room ended, then the sweep's trim: its line comes after the last room's.
given_back=
for _ in $(seq 100); do
    if [[ $(grep -c 'removed: emptied' "$work/relay.log") -eq $rooms ]] &&
        awk '/removed: emptied/ { last = NR } /freed memory given back/ && NR > last { found = 1 } END { exit !found }' \
            "$work/relay.log"; then
        given_back=yes
        break
    fi
    kill -0 "$relay_pid" 2>/dev/null || fail "the relay ended"
    sleep 0.1
done
[[ -n $given_back ]] || fail "the relay did not give its memory back within 10 s of the last room's end"
after=$(resident)

gained=$((peak - before))
per_connection=$((gained / connections))
echo "memory: ${before} KiB before, ${peak} KiB at the peak (${per_connection} KiB a connection), ${after} KiB after the rooms ended"
((per_connection <= max_kib_per_connection)) ||
    fail "the relay took ${per_connection} KiB a connection with full logs, more than ${max_kib_per_connection}"
((after - before <= gained / 2)) || fail "the relay kept $((after - before)) KiB of the ${gained} KiB it gained"
echo "memory: passed"
