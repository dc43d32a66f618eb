#!/usr/bin/env bash
# The browser build's pellandry-cli, run under node, prints byte for byte what the native one prints (and ends
# with the same status) for every line of a table of arguments. Skipped (77) while no browser build exists.
# Arguments: the native tool, the browser build's tool (its .js), node, the table.
set -euo pipefail
native=$1
web=$2
node=$3
cases=$4
[ -f "$web" ] || { echo "no browser build at $web (scripts/web-build makes it): skipped"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
count=0
while IFS= read -r line; do
  case "$line" in '' | '#'*) continue ;; esac
  read -ra arguments <<<"$line"
  count=$((count + 1))
  native_status=0
  web_status=0
  "$native" "${arguments[@]}" >"$work/native.out" 2>"$work/native.err" || native_status=$?
  "$node" "$web" "${arguments[@]}" >"$work/web.out" 2>"$work/web.err" || web_status=$?
  if [ "$native_status" -ne 0 ]; then
    echo "the native tool failed ($native_status) on: $line"; cat "$work/native.err"; failures=$((failures + 1))
  elif [ "$web_status" -ne 0 ] || ! cmp -s "$work/native.out" "$work/web.out"; then
    echo "the browser build differs (status $web_status) on: $line"
    diff "$work/native.out" "$work/web.out" | head -20 || true
    cat "$work/web.err"
    failures=$((failures + 1))
  fi
done <"$cases"
echo "$count runs, $failures differing"
[ "$count" -gt 0 ] && [ "$failures" -eq 0 ]
