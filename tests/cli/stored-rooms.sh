# Sourced by the scripts that play through relays keeping their rooms in Redis: a Redis of their own on a free
# loopback port, relays started on ports chosen beforehand (a relay started again must come back on its own
# port, and its public URL names it), the joining player, and the checks that end a match. The script has
# set relay_bin, cli_bin and work, and sourced online-start.sh; its cleanup calls stop_stored_rooms (or
# cleanup_one_match, which does). Sourced without redis-server, the script is skipped (77).

[ -x /usr/bin/redis-server ] || { echo "no redis-server (scripts/install-deps installs it)"; exit 77; }

redis_pid=""
host_pid=""
guest_pid=""
declare -A relay_pids

# Says why the script fails, with the end of each log it has in $work, and exits (into its cleanup). Players
# paused (SIGSTOP) are let go on first.
fail() {
  echo "$1"
  [ -n "$host_pid" ] && kill -CONT "$host_pid" 2>/dev/null || true
  [ -n "$guest_pid" ] && kill -CONT "$guest_pid" 2>/dev/null || true
  for f in "$work"/*.log "$work"/*.err; do
    [ -f "$f" ] && { echo "--- ${f##*/}"; tail -n 25 "$f"; }
  done
  exit 1
}

# A port that was free a moment ago on 127.0.0.1.
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Whether the process is still running: one that exited stays as a zombie until waited for, which kill -0
# would take for alive.
alive() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) && [[ $state != Z* ]]
}

# Starts redis-server on a free port, its extra arguments after ours (AOF, a data directory); sets redis_port.
# A port is free only until something binds it: a first start that lost its port to another test's server
# tries another (the answer to a ping then was that other server's), a restart keeps its own.
start_redis() {
  local fixed=${redis_port:-}
  for _ in 1 2 3 4 5; do
    [ -n "$fixed" ] || redis_port=$(free_port)
    /usr/bin/redis-server --port "$redis_port" --bind 127.0.0.1 --save "" --appendonly no --daemonize no \
      --loglevel warning "$@" >>"$work/redis.log" 2>&1 &
    redis_pid=$!
    wait_until redis_settled
    alive "$redis_pid" && redis-cli -p "$redis_port" ping >/dev/null 2>&1 && return 0
    [ -z "$fixed" ] || return 1
  done
  return 1
}
redis_settled() { ! alive "$redis_pid" || redis-cli -p "$redis_port" ping >/dev/null 2>&1; }

# start_relay_on NAME PORT [ARGS...]: a relay listening on PORT with the directory and rooms in our Redis,
# logging to NAME.log (appended: a relay started again adds to it). Its loops are the machine's cores, or
# $PELLANDRY_RELAY_THREADS when that is set and ARGS give none, as the relay's own tests do.
start_relay_on() {
  local name=$1 port=$2
  shift 2
  local loops=()
  [[ -n "${PELLANDRY_RELAY_THREADS:-}" && " $* " != *" --threads "* ]] && loops=(--threads "$PELLANDRY_RELAY_THREADS")
  "$relay_bin" --listen "127.0.0.1:$port" --redis "redis://127.0.0.1:$redis_port" \
    --public-url "ws://127.0.0.1:$port" "${loops[@]}" "$@" 2>>"$work/$name.log" &
  relay_pids[$name]=$!
  # Done waiting once it listens, or once it has exited (it could not listen: the caller says why).
  wait_until relay_settled "$name" "$port" && alive "${relay_pids[$name]}"
}
relay_settled() {
  grep -qs "^pellandry-relay listening on 127\.0\.0\.1:$2\$" "$work/$1.log" || ! alive "${relay_pids[$1]}"
}

# start_relay_anew NAME VAR [ARGS...]: start_relay_on a free port, which it sets VAR to; a port that another
# test's server took between the choice and the relay's bind is replaced by another.
start_relay_anew() {
  local name=$1
  local -n chosen=$2
  shift 2
  for _ in 1 2 3 4 5; do
    chosen=$(free_port)
    start_relay_on "$name" "$chosen" "$@" && return 0
    tail -n 1 "$work/$name.log" | grep -q "Address already in use" || return 1
  done
  return 1
}

# A directory in use: a new one refuses creates for its first seconds (it might have lost its data).
mark_directory() { redis-cli -p "$redis_port" set pellandry:directory 1 >/dev/null; }

# A directory new to Redis settles first (creates are refused meanwhile: SharedRooms.h); waits until it has.
wait_settled() {
  settled() { [ "$(redis-cli -p "$redis_port" exists pellandry:directory pellandry:settling)" = 1 ]; }
  wait_until settled
}

kill_relay() {
  kill -9 "${relay_pids[$1]}"
  wait "${relay_pids[$1]}" 2>/dev/null || true
  unset "relay_pids[$1]"
}

# Stops a relay as an operator would (SIGTERM) and fails unless it exits cleanly: in the sanitizer build a
# report at exit (a leak) makes its status other than 0.
stop_relay() {
  kill "${relay_pids[$1]}"
  local status=0
  wait "${relay_pids[$1]}" || status=$?
  unset "relay_pids[$1]"
  [ "$status" = 0 ] || fail "relay $1 exited with status $status"
}

stop_stored_rooms() {
  [ -n "$guest_pid" ] && kill "$guest_pid" 2>/dev/null || true
  for name in "${!relay_pids[@]}"; do kill "${relay_pids[$name]}" 2>/dev/null || true; done
  [ -n "$redis_pid" ] && kill -9 "$redis_pid" 2>/dev/null || true
  wait 2>/dev/null || true
}

# The cleanup of a script of one match: its players (let go on first if paused), relays and Redis end, and
# $work goes.
cleanup_one_match() {
  [ -n "$host_pid" ] && kill -CONT "$host_pid" 2>/dev/null && kill "$host_pid" 2>/dev/null || true
  [ -n "$guest_pid" ] && kill -CONT "$guest_pid" 2>/dev/null || true
  stop_stored_rooms
  rm -rf "$work"
}

# Redis started (its extra arguments as start_redis takes them), its directory marked in use.
start_stored_redis() {
  start_redis "$@" || fail "redis-server did not start"
  mark_directory
}

# Starts Bo, who joins $code on $server keeping his place in a state file, whose last event number tells
# how far the match has gone; sets guest_pid.
start_joiner() {
  "$cli_bin" online --server "$server" --join "$code" --state "$work/bo.state" --difficulty easy --name Bo --json \
    >"$work/guest.out" 2>"$work/guest.err" &
  guest_pid=$!
}

seq_in_state() { sed -n 's/.*"lastSeq":\([0-9]*\).*/\1/p' "$work/bo.state" 2>/dev/null; }

# Waits until the joiner has printed a round and kept a few events of the next: a board half laid.
wait_mid_match() {
  wait_until grep -qs '^{"round": 1, ' "$work/guest.out" || return 1
  local after_round
  after_round=$(seq_in_state)
  past_round() { [ "$(seq_in_state)" -ge $((after_round + 8)) ]; }
  wait_until past_round
}

# Ada creates a room on $server and Bo joins it; returns once their match is under way.
start_match_under_way() {
  start_creator || fail "no game code from the creating player"
  start_joiner
  wait_mid_match || fail "the match did not get under way"
}

# Fails, saying so in the rest of its arguments, unless the relay logging to NAME.log loaded room $code from
# Redis exactly once.
check_loaded_once() {
  local name=$1
  shift
  [ "$(grep -c "^.* room $code of version .* loaded from redis: " "$work/$name.log")" = 1 ] || fail "$*"
}

# Both players end, with the same rounds, one winner line each, and at least three rounds (or as many as
# the first argument says).
check_match_finished() {
  local least=${1:-3}
  timeout 120 tail --pid="$guest_pid" -f /dev/null || true
  wait "$guest_pid" || fail "the joining player failed"
  guest_pid=""
  timeout 30 tail --pid="$host_pid" -f /dev/null || true
  wait "$host_pid" || fail "the creating player failed"
  host_pid=""
  tail -n +2 "$work/host.out" >"$work/host.rounds"
  diff "$work/host.rounds" "$work/guest.out" || fail "the two players saw different matches"
  [ "$(grep -c '^{"winner": [012], "totals": \[[0-9]*, [0-9]*\]}$' "$work/guest.out")" = 1 ] ||
    fail "not one winner line: $(grep -c winner "$work/guest.out")"
  rounds=$(grep -c '^{"round": ' "$work/guest.out")
  [ "$rounds" -ge "$least" ] || fail "only $rounds rounds"
  # Counted once: the rounds are numbered from 1 without a gap or a repeat, as one match's are.
  [ "$(sed -n 's/^{"round": \([0-9]*\),.*/\1/p' "$work/guest.out" | tr '\n' ' ')" = "$(seq -s ' ' "$rounds") " ] ||
    fail "the rounds are not one match's: $(sed -n 's/^{"round": \([0-9]*\),.*/\1/p' "$work/guest.out" | tr '\n' ' ')"
}
