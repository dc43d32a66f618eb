#!/usr/bin/env bash
# A relay that keeps its rooms in Redis is killed (SIGKILL), or stopped as an operator would for an upgrade
# (SIGTERM: it closes every connection with 1001 and exits), in the middle of a match of two headless players
# and started again on its port: it loads the room from Redis when the players come back, and both finish
# the one match with the same rounds, boards and totals.
# Arguments: the relay's path, pellandry-cli's, then "kill" (the default) or "stop". Skipped (77) without
# redis-server.
set -euo pipefail
relay_bin=$1
cli_bin=$2
how=${3:-kill}
. "$(dirname "$0")/online-start.sh"
. "$(dirname "$0")/stored-rooms.sh"
work=$(mktemp -d)
trap cleanup_one_match EXIT

start_stored_redis
start_relay_anew a port || fail "the relay did not start"
server="ws://127.0.0.1:$port"
start_match_under_way

if [ "$how" = stop ]; then stop_relay a; else kill_relay a; fi
before=$(seq_in_state)
start_relay_on a "$port" || fail "the relay did not start again"
check_match_finished
check_loaded_once a "the room was not loaded from redis once"
stop_relay a
echo "the relay was ${how/stop/stopp}ed after event $before and started again; both players saw the same $rounds rounds"
