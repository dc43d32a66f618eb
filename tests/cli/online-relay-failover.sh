#!/usr/bin/env bash
# Two relays keep their rooms in one Redis behind a forwarder that stands in for a load balancer (each
# connection to the first relay that takes it). The relay that holds a match is killed (SIGKILL); the
# players' next connections reach the other, which takes the room on from Redis, and both finish the one
# match with the same rounds, boards and totals. The relays are given a short liveness so that the other
# knows the first is dead before the players' first attempt reaches it (else it would send them back there).
# Arguments: the relay's path, then pellandry-cli's. Skipped (77) without redis-server.
set -euo pipefail
relay_bin=$1
cli_bin=$2
. "$(dirname "$0")/online-start.sh"
. "$(dirname "$0")/stored-rooms.sh"
work=$(mktemp -d)
forwarder_pid=""
cleanup() {
  [ -n "$forwarder_pid" ] && kill "$forwarder_pid" 2>/dev/null || true
  cleanup_one_match
}
trap cleanup EXIT

start_stored_redis
short_liveness=(--directory-liveness-ms 300 --directory-heartbeat-ms 100)
start_relay_anew a port_a "${short_liveness[@]}" || fail "the first relay did not start"
start_relay_anew b port_b "${short_liveness[@]}" || fail "the second relay did not start"
front=$(free_port)
python3 "$(dirname "$0")/failover-forwarder.py" "$front" "$port_a" "$port_b" >"$work/forwarder.log" 2>&1 &
forwarder_pid=$!
wait_until grep -qs "^forwarding on $front\$" "$work/forwarder.log" || fail "the forwarder did not start"
server="ws://127.0.0.1:$front"

start_match_under_way
grep -q "room $code of version .* created" "$work/a.log" || fail "the room was not made on the first relay"

kill_relay a
before=$(seq_in_state)
check_match_finished
check_loaded_once b "the second relay did not load the room once"
stop_relay b
echo "the first relay was killed after event $before; the second took the room on, and both players saw the same $rounds rounds"
