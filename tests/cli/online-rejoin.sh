#!/usr/bin/env bash
# A joining player killed mid-match comes back: the creator and the joiner (with --state) play on a relay on
# a free loopback port; once the joiner has printed a round and kept a few events of the next one in its
# state file, it is killed with SIGKILL; a third player who tries the room meanwhile is told that the room is
# full and for how long the place is kept; the joiner, started again with the same --join and --state, takes
# its place back, and both print the same rounds and winner and exit 0. The state file is its owner's alone,
# its token is never printed, it goes at the end, and a copy of it from before is refused.
# Arguments: the relay's path, then pellandry-cli's.
set -euo pipefail
relay_bin=$1
cli_bin=$2
work=$(mktemp -d)
relay_pid=""
host_pid=""
guest_pid=""
cleanup() {
  [ -n "$guest_pid" ] && kill -9 "$guest_pid" 2>/dev/null || true
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null || true
  [ -n "$relay_pid" ] && kill "$relay_pid" 2>/dev/null && wait "$relay_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "$1"
  for f in relay.log host.err guest1.err guest2.err third.err; do
    [ -f "$work/$f" ] && { echo "--- $f"; tail -n 20 "$work/$f"; }
  done
  exit 1
}
. "$(dirname "$0")/online-start.sh"
start_relay || fail "the relay did not start"
start_creator || fail "no game code from the creating player"

state="$work/bo.state"
"$cli_bin" online --server "$server" --join "$code" --state "$state" --difficulty easy --name Bo --json \
  >"$work/guest1.out" 2>"$work/guest1.err" &
guest_pid=$!
wait_until grep -q '^{"round": 1, ' "$work/guest1.out" || fail "the joining player printed no round"
# Then a few events into the next round, so that it dies with a board half laid.
seq_in_state() { sed -n 's/.*"lastSeq":\([0-9]*\).*/\1/p' "$state"; }
after_round=$(seq_in_state)
past_round() { [ "$(seq_in_state)" -ge $((after_round + 8)) ]; }
wait_until past_round || fail "the joining player kept no events of the second round"
kill -9 "$guest_pid"
wait "$guest_pid" 2>/dev/null || true
guest_pid=""

[ -f "$state" ] || fail "no state file"
[ "$(stat -c %a "$state")" = 600 ] || fail "the state file is readable by others: $(stat -c %a "$state")"
token=$(sed -n 's/.*"token":"\([0-9a-f]*\)".*/\1/p' "$state")
[ ${#token} -eq 32 ] || fail "no token in the state file"
cp -p "$state" "$work/stale.state"

# The relay has seen the joiner go (its place is kept) before a third player asks for the room.
wait_until grep -q '^.* connection [0-9]* closed: ' "$work/relay.log" || fail "the relay did not see the joiner go"
if timeout 60 "$cli_bin" online --server "$server" --join "$code" --name Cy >"$work/third.out" 2>"$work/third.err"; then
  fail "a third player joined a full room"
fi
grep -q "^pellandry-cli online: Failed to join game (the room is full: a player's place is kept for [0-9]* s)\. Please try again\.$" \
  "$work/third.err" || fail "the third player was not told why: $(cat "$work/third.err")"

timeout 120 "$cli_bin" online --server "$server" --join "$code" --state "$state" --difficulty easy --name Bo --json \
  >"$work/guest2.out" 2>"$work/guest2.err" || fail "the joining player did not finish after it came back"
timeout 30 tail --pid="$host_pid" -f /dev/null || true
wait "$host_pid" || fail "the creating player failed"
host_pid=""

tail -n +2 "$work/host.out" >"$work/host.rounds"
diff "$work/host.rounds" "$work/guest2.out" || fail "the two players saw different matches"
grep -q '^{"winner": [012], "totals": \[[0-9]*, [0-9]*\]}$' "$work/guest2.out" || fail "no winner line"
[ ! -e "$state" ] || fail "the state file is still there after the match"
if grep -rq "$token" "$work"/*.out "$work"/*.err "$work/relay.log"; then fail "the token was printed"; fi

# The place the old file names was taken back since (its token has changed): a run with it is told so, and
# the file, of no use now, goes.
if timeout 60 "$cli_bin" online --server "$server" --join "$code" --state "$work/stale.state" --name Bo \
  >"$work/stale.out" 2>"$work/stale.err"; then
  fail "a stale state file took a place"
fi
grep -q "^pellandry-cli online: cannot take the place in room $code back: the room has ended or no longer keeps this place$" \
  "$work/stale.err" || fail "the stale state file was not refused: $(cat "$work/stale.err")"
[ ! -e "$work/stale.state" ] || fail "the stale state file is still there"
rounds=$(grep -c '^{"round": ' "$work/guest2.out")
echo "the joiner came back in round 2; both players saw the same $rounds rounds"
