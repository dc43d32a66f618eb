#!/usr/bin/env bash
# What of a match survives a restart of Redis, the players paused meanwhile (SIGSTOP, well within the relay's
# silence limit) so that the restarts fall mid-match:
#   aof    Redis keeps an append-only file (fsync always). The relay and Redis are both killed (SIGKILL), Redis
#          comes back with its data, the relay is started again: it loads the room from the file's copy.
#   empty  Redis keeps nothing and is killed and started again empty while the relay lives: the relay stores
#          its room whole again (the directory settles first), and only then is killed and started again.
# Either way both players go on and finish the one match with the same rounds, boards and totals.
# Arguments: the relay's path, pellandry-cli's, and the mode. Skipped (77) without redis-server.
set -euo pipefail
relay_bin=$1
cli_bin=$2
mode=$3
[ -x /usr/bin/redis-server ] || { echo "no redis-server (scripts/install-deps installs it)"; exit 77; }
work=$(mktemp -d)
relay_pid=""
host_pid=""
fail() {
  echo "$1"
  [ -n "$host_pid" ] && kill -CONT "$host_pid" 2>/dev/null || true
  [ -n "$guest_pid" ] && kill -CONT "$guest_pid" 2>/dev/null || true
  for f in a.log redis.log host.err guest.err; do
    [ -f "$work/$f" ] && { echo "--- $f"; tail -n 25 "$work/$f"; }
  done
  exit 1
}
. "$(dirname "$0")/online-start.sh"
. "$(dirname "$0")/stored-rooms.sh"
cleanup() {
  [ -n "$host_pid" ] && kill -CONT "$host_pid" 2>/dev/null && kill "$host_pid" 2>/dev/null || true
  [ -n "$guest_pid" ] && kill -CONT "$guest_pid" 2>/dev/null || true
  stop_stored_rooms
  rm -rf "$work"
}
trap cleanup EXIT

redis_args=()
if [ "$mode" = aof ]; then
  mkdir "$work/redis-data"
  redis_args=(--appendonly yes --appendfsync always --dir "$work/redis-data")
fi
start_redis "${redis_args[@]}" || fail "redis-server did not start"
mark_directory
port=$(free_port)
start_relay_on a "$port" || fail "the relay did not start"
server="ws://127.0.0.1:$port"
start_creator || fail "no game code from the creating player"
start_joiner
wait_mid_match || fail "the match did not get under way"
kill -STOP "$host_pid" "$guest_pid"
state_key=$(redis-cli -p "$redis_port" --scan --pattern "pellandry:state:*:$code")
[ -n "$state_key" ] || fail "no stored state of room $code"
stored_seq() { redis-cli -p "$redis_port" hget "$state_key" seq 2>/dev/null; }
wait_until test -n "$(stored_seq)" || fail "no seq stored"

restart_redis() {
  kill -9 "$redis_pid"
  wait "$redis_pid" 2>/dev/null || true
  start_redis "${redis_args[@]}" || fail "redis-server did not start again"
}
if [ "$mode" = aof ]; then
  before=$(stored_seq)
  kill_relay a
  restart_redis
  [ "$(stored_seq)" = "$before" ] || fail "Redis came back without the room's state: seq $(stored_seq), not $before"
else
  before=$(stored_seq)
  connections=$(grep -c "redis: connected" "$work/a.log")
  restart_redis
  [ -z "$(stored_seq)" ] || fail "Redis kept the state though it keeps nothing"
  reconnected() { [ "$(grep -c "redis: connected" "$work/a.log")" -gt "$connections" ]; }
  wait_until reconnected || fail "the relay did not connect to Redis again"
  wait_settled || fail "the directory did not settle"
  restored() { [ "$(stored_seq)" = "$before" ]; }
  wait_until restored || fail "the relay did not store its room again"
  grep -q "redis: room $code had no stored state, or an old one; storing it whole again" "$work/a.log" ||
    fail "the relay did not say it stored the room again"
  kill_relay a
fi
start_relay_on a "$port" || fail "the relay did not start again"
kill -CONT "$host_pid" "$guest_pid"
check_match_finished
[ "$(grep -c "^.* room $code of version .* loaded from redis: " "$work/a.log")" = 1 ] ||
  fail "the room was not loaded from redis once"
stop_relay a
echo "$mode: Redis restarted after event $before; the relay took the room on again and both saw the same $rounds rounds"
