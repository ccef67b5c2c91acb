#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# quorrel_list as run, with quorrel_server --list: its arguments (bad ones:
# one line and status 2, the server's --name and --list too), the port it
# says, two servers that register and say they are listed, --show printing
# them, --show of a list nobody runs, and a clean end with its counts on
# SIGTERM.
set -u
LIST=$1
SERVER=$2
WORK=$(mktemp -d)
PIDS=()
trap 'for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$WORK"' EXIT
failures=0
check() {  # check WHAT COMMAND...
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
lines() { wc -l < "$1" | tr -d ' '; }
# wait_for FILE PATTERN PID: until the line is there, while that process runs.
wait_for() {
  for _ in $(seq 1 400); do
    grep -qE "$2" "$1" && return 0
    kill -0 "$3" 2>/dev/null || { grep -qE "$2" "$1"; return; }
    sleep 0.05
  done
  return 1
}

"$LIST" --help > "$WORK/help" 2>&1
check "--help succeeds" test $? = 0
check "--help shows the usage" grep -q '^Usage: quorrel_list \[--port N\] \[--entries N\]' "$WORK/help"
"$LIST" --version > "$WORK/version" 2>&1
check "--version succeeds" test $? = 0
version=$(sed -n 's/^project(Quorrel VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")
check "--version names the release and the protocol" grep -qx "quorrel_list $version, finding protocol 1" "$WORK/version"

for bad in "--port 0" "--port" "--entries 0" "--entries 1000001" "--entries x" "--show nowhere" "--fast"; do
  # shellcheck disable=SC2086  # split on purpose: the arguments as typed
  "$LIST" $bad > "$WORK/out" 2> "$WORK/err"
  status=$?
  check "\"$bad\" ends with status 2 (got $status)" test "$status" = 2
  check "\"$bad\" is told in one line ($(cat "$WORK/err"))" test "$(lines "$WORK/err")" = 1 -a "$(lines "$WORK/out")" = 0
done
for bad in "--list nowhere" "--list host:0" "--list" "--name" "--name $(printf 'N%.0s' {1..21})"; do
  # shellcheck disable=SC2086
  "$SERVER" $bad > "$WORK/out" 2> "$WORK/err"
  status=$?
  check "quorrel_server \"$bad\" ends with status 2 (got $status)" test "$status" = 2
  check "quorrel_server \"$bad\" is told in one line ($(cat "$WORK/err"))" test "$(lines "$WORK/err")" = 1
done

port=$((20000 + RANDOM % 20000))
"$LIST" --port "$port" > "$WORK/list.out" 2> "$WORK/list.err" &
LIST_PID=$!
PIDS+=("$LIST_PID")
check "it says the port it listens on" wait_for "$WORK/list.out" "^Listing on port $port\$" "$LIST_PID"

serverPort=$((port + 1))
for name in ALPHA BRAVO; do
  "$SERVER" --port "$serverPort" --state "$WORK/state-$name" --name "$name SERVER" --list "localhost:$port" > "$WORK/$name.out" 2> "$WORK/$name.err" &
  PIDS+=($!)
  check "$name is listed" wait_for "$WORK/$name.out" "^Listed by 127\.0\.0\.1:$port\$" $!
  serverPort=$((serverPort + 1))
done

"$LIST" --show "127.0.0.1:$port" > "$WORK/show.out" 2> "$WORK/show.err"
check "--show succeeds ($(cat "$WORK/show.err"))" test $? = 0
for name in ALPHA BRAVO; do
  # With the key the server printed at its start, for a joiner to pin.
  key=$(sed -n 's/^\(Made the key\|Key\) \([A-Z2-7-]*\) .*/\2/p' "$WORK/$name.out")
  check "--show prints $name as it answered, with its key" \
    grep -qE "^127\.0\.0\.1:[0-9]+ 0/32 WAITING [0-9]+ ms \"$name SERVER\" ${key:-none}\$" "$WORK/show.out"
done
check "--show counts them" grep -qx '2 servers listed' "$WORK/show.out"

"$LIST" --show "127.0.0.1:$((port + 100))" > "$WORK/none.out" 2> "$WORK/none.err"
status=$?
check "--show of a list nobody runs ends with status 1 (got $status)" test "$status" = 1
check "and says so" grep -qx "The list 127.0.0.1:$((port + 100)) does not answer" "$WORK/none.err"

kill -TERM "$LIST_PID"
wait "$LIST_PID"
status=$?
check "SIGTERM ends it with status 0 (got $status)" test "$status" = 0
check "it ends by counting: $(tail -n 1 "$WORK/list.out")" \
  grep -qE '^2 servers listed; [0-9]+ quer(y|ies) answered in [0-9]+ pages?; [0-9]+ challenges? sent; 0 refused$' \
  <(tail -n 1 "$WORK/list.out")

[ "$failures" = 0 ] && echo "all passed" || { echo "$failures failed"; exit 1; }
