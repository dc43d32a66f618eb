# Sourced by the online scripts: the wait they share, and the relay and the creating player each of them
# starts. The script has set relay_bin, cli_bin and work; its cleanup stops relay_pid and host_pid.

# Waits (for at most 60 s, in steps of 50 ms) until the command succeeds.
wait_until() {
  for _ in $(seq 1200); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}

# Starts the relay on a port of the loopback interface that it picks itself, its log in relay.log; sets
# relay_pid, and server once it listens (fails if it never says so).
start_relay() {
  "$relay_bin" --listen 127.0.0.1:0 2>"$work/relay.log" &
  relay_pid=$!
  wait_until grep -qs '^pellandry-relay listening on 127\.0\.0\.1:[0-9]*$' "$work/relay.log" || return 1
  server="ws://127.0.0.1:$(sed -n 's/^pellandry-relay listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/relay.log")"
}

# Starts Ada, a hard player who creates a room on $server, printing to host.out and host.err; sets host_pid,
# and code once she has printed the room's code (fails if she never does).
start_creator() {
  "$cli_bin" online --server "$server" --create --difficulty hard --name Ada --json ${host_record:+--record "$host_record"} >"$work/host.out" 2>"$work/host.err" &
  host_pid=$!
  wait_until grep -qs '^{"gameId": "[A-Z]*"}$' "$work/host.out" || return 1
  code=$(sed -n 's/^{"gameId": "\([A-Z]*\)"}$/\1/p' "$work/host.out")
}
