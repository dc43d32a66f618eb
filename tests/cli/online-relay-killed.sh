#!/usr/bin/env bash
# A relay that keeps its rooms in Redis is killed (SIGKILL) in the middle of a match of two headless players
# and started again on its port: it loads the room from Redis when the players come back, and both finish
# the one match with the same rounds, boards and totals.
# Arguments: the relay's path, then pellandry-cli's. Skipped (77) without redis-server.
set -euo pipefail
relay_bin=$1
cli_bin=$2
[ -x /usr/bin/redis-server ] || { echo "no redis-server (scripts/install-deps installs it)"; exit 77; }
work=$(mktemp -d)
relay_pid=""
host_pid=""
fail() {
  echo "$1"
  for f in a.log redis.log host.err guest.err; do
    [ -f "$work/$f" ] && { echo "--- $f"; tail -n 25 "$work/$f"; }
  done
  exit 1
}
. "$(dirname "$0")/online-start.sh"
. "$(dirname "$0")/stored-rooms.sh"
cleanup() {
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null || true
  stop_stored_rooms
  rm -rf "$work"
}
trap cleanup EXIT

start_redis || fail "redis-server did not start"
mark_directory
port=$(free_port)
start_relay_on a "$port" || fail "the relay did not start"
server="ws://127.0.0.1:$port"
start_creator || fail "no game code from the creating player"
start_joiner
wait_mid_match || fail "the match did not get under way"

kill_relay a
before=$(seq_in_state)
start_relay_on a "$port" || fail "the relay did not start again"
check_match_finished
[ "$(grep -c "^.* room $code of version .* loaded from redis: " "$work/a.log")" = 1 ] ||
  fail "the room was not loaded from redis once"
stop_relay a
echo "the relay was killed after event $before and started again; both players saw the same $rounds rounds"
