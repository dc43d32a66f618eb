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
. "$(dirname "$0")/online-start.sh"
. "$(dirname "$0")/stored-rooms.sh"
work=$(mktemp -d)
trap cleanup_one_match EXIT

redis_args=()
if [ "$mode" = aof ]; then
  mkdir "$work/redis-data"
  redis_args=(--appendonly yes --appendfsync always --dir "$work/redis-data")
fi
start_stored_redis "${redis_args[@]}"
start_relay_anew a port || fail "the relay did not start"
server="ws://127.0.0.1:$port"
start_match_under_way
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
check_loaded_once a "the room was not loaded from redis once"
stop_relay a
echo "$mode: Redis restarted after event $before; the relay took the room on again and both saw the same $rounds rounds"
