#!/usr/bin/env bash
# A relay of four loops that keeps its rooms in Redis holds several matches of two headless players, at
# least one of them on a loop other than the first (whose writes go through the first loop's connection);
# it is killed (SIGKILL) mid-match and started again on its port: every room is loaded back on its loop and
# every match finishes with the same rounds, boards and totals for both of its players.
# Arguments: the relay's path, then pellandry-cli's. Skipped (77) without redis-server.
set -euo pipefail
relay_bin=$1
cli_bin=$2
. "$(dirname "$0")/online-start.sh"
. "$(dirname "$0")/stored-rooms.sh"
base=$(mktemp -d)
work=$base
hosts=()
guests=()
# In place of the fail of stored-rooms.sh: each match keeps its logs in a folder of its own.
fail() {
  echo "$1"
  for f in "$base"/a.log "$base"/redis.log "$base"/m*/host.err "$base"/m*/guest.err; do
    [ -f "$f" ] && { echo "--- $f"; tail -n 25 "$f"; }
  done
  exit 1
}
cleanup() {
  for pid in "${hosts[@]}" "${guests[@]}"; do kill -CONT "$pid" 2>/dev/null && kill "$pid" 2>/dev/null || true; done
  work=$base
  stop_stored_rooms
  rm -rf "$base"
}
trap cleanup EXIT

# The rooms each loop holds, from the relay's /metrics: "loop rooms" a line.
rooms_by_loop() {
  python3 -c 'import re, sys, urllib.request
text = urllib.request.urlopen("http://127.0.0.1:" + sys.argv[1] + "/metrics", timeout=10).read().decode()
for loop, rooms in re.findall(r"^pellandry_relay_loop_rooms\{loop=\"(\d+)\"\} (\d+)", text, re.M): print(loop, rooms)' "$1"
}
off_first_loop() { rooms_by_loop "$port" | awk '$1 != 0 { n += $2 } END { print n + 0 }'; }

start_redis || fail "redis-server did not start"
mark_directory
work=$base
start_relay_anew a port --threads 4 || fail "the relay did not start"
server="ws://127.0.0.1:$port"

# Rooms land on the loops their codes hash to: matches are started until one room is off the first loop
# (three to begin with, each as likely as not to be there; at most eight).
matches=0
while [ "$matches" -lt 3 ] || { [ "$(off_first_loop)" = 0 ] && [ "$matches" -lt 8 ]; }; do
  matches=$((matches + 1))
  work=$base/m$matches
  mkdir -p "$work"
  start_creator || fail "no game code from creating player $matches"
  start_joiner
  hosts+=("$host_pid")
  guests+=("$guest_pid")
done
elsewhere=$(off_first_loop)
[ "$elsewhere" -ge 1 ] || fail "no room of $matches landed on a loop other than the first"
# Each match paused once under way (SIGSTOP, well within the relay's silence limit), so that none has ended
# by the time the last is under way and the relay is killed.
for m in $(seq "$matches"); do
  work=$base/m$m
  wait_mid_match || fail "match $m did not get under way"
  kill -STOP "${hosts[m - 1]}" "${guests[m - 1]}"
done

work=$base
kill_relay a
start_relay_on a "$port" --threads 4 || fail "the relay did not start again"
kill -CONT "${hosts[@]}" "${guests[@]}"
for m in $(seq "$matches"); do
  work=$base/m$m
  host_pid=${hosts[m - 1]}
  guest_pid=${guests[m - 1]}
  # Paused in its first rounds, a match may end in its second.
  check_match_finished 2
done
hosts=()
guests=()
work=$base
[ "$(grep -c "^.* room [A-Z]* of version .* loaded from redis: " "$work/a.log")" = "$matches" ] ||
  fail "not every room was loaded from redis once: $(grep -c "loaded from redis" "$work/a.log") of $matches"
stop_relay a
echo "a relay of four loops holding $matches matches, $elsewhere off its first loop, was killed and started again; every match finished"
