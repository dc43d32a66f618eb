#!/usr/bin/env bash
# Two headless online players through a relay on a free loopback port: one creates, the other joins with the
# printed code, and both must print the same rounds (boards, points, totals) and the same winner.
# Arguments: the relay's path, then pellandry-cli's.
set -euo pipefail
relay_bin=$1
cli_bin=$2
work=$(mktemp -d)
relay_pid=""
host_pid=""
cleanup() {
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null || true
  [ -n "$relay_pid" ] && kill "$relay_pid" 2>/dev/null && wait "$relay_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
. "$(dirname "$0")/online-start.sh"

# Each keeps a record of the match as it saw it.
host_record="$work/host-records"
start_relay || { echo "the relay did not start"; cat "$work/relay.log"; exit 1; }
start_creator || { echo "no game code from the creating player"; cat "$work/host.err"; exit 1; }

timeout 120 "$cli_bin" online --server "$server" --join "$code" --difficulty easy --name Bo --json --record "$work/guest-records" \
  >"$work/guest.out" 2>"$work/guest.err" || { echo "the joining player failed"; cat "$work/guest.err"; exit 1; }
timeout 30 tail --pid="$host_pid" -f /dev/null || true
wait "$host_pid" || { echo "the creating player failed"; cat "$work/host.err"; exit 1; }
host_pid=""

tail -n +2 "$work/host.out" >"$work/host.rounds"
if ! diff "$work/host.rounds" "$work/guest.out"; then
  echo "the two players saw different matches"
  exit 1
fi
grep -q '^{"winner": [012], "totals": \[[0-9]*, [0-9]*\]}$' "$work/guest.out" || { echo "no winner line"; cat "$work/guest.out"; exit 1; }
rounds=$(grep -c '^{"round": ' "$work/guest.out")
[ "$rounds" -ge 3 ] || { echo "only $rounds rounds"; exit 1; }

# The two records hold the same deals, placements and scores; only the start and whose side each is on differ.
for side in host guest; do
  [ "$(ls "$work/$side-records" | wc -l)" -eq 1 ] || { echo "the $side kept no single record"; ls -la "$work/$side-records"; exit 1; }
  "$cli_bin" replay "$work/$side-records"/*.json | sed '1d;$d' >"$work/$side.replay"
done
if ! diff "$work/host.replay" "$work/guest.replay" >/dev/null; then
  echo "the two records differ"
  diff "$work/host.replay" "$work/guest.replay" | head -20
  exit 1
fi
grep -q '"mode":"online","you":1' "$work/host-records"/*.json || { echo "the host's record is not player 1's online"; exit 1; }
grep -q '"mode":"online","you":2' "$work/guest-records"/*.json || { echo "the guest's record is not player 2's online"; exit 1; }
echo "both players saw the same $rounds rounds, and kept the same record of them"
