#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# quorrel_server as run: its arguments (bad ones: one line and status 2), the
# port it says it races on, a host that answers there, and a clean end with
# its counts on SIGTERM and on SIGINT.
set -u
SERVER=$1
WORK=$(mktemp -d)
PID=
trap '[ -n "$PID" ] && kill "$PID" 2>/dev/null; rm -rf "$WORK"' EXIT
failures=0
check() {  # check WHAT COMMAND...
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
lines() { wc -l < "$1" | tr -d ' '; }

"$SERVER" --help > "$WORK/help" 2>&1
check "--help succeeds" test $? = 0
check "--help shows the usage" grep -q '^Usage: quorrel_server \[--port N\]' "$WORK/help"
"$SERVER" --version > "$WORK/version" 2>&1
check "--version succeeds" test $? = 0
version=$(sed -n 's/^project(Quorrel VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")
check "--version names the release and the race protocol" grep -qx "quorrel_server $version, race protocol 4" "$WORK/version"
check "--version names the build that races it" grep -q "^build quorrel-$version .* bullet-" "$WORK/version"
check "--version names the licence" grep -q 'GPL-3.0-or-later' "$WORK/version"

for bad in "--port 0" "--port 65536" "--port 12ab" "--port" "--port -5" "--fast"; do
  # shellcheck disable=SC2086  # split on purpose: the arguments as typed
  "$SERVER" $bad > "$WORK/out" 2> "$WORK/err"
  status=$?
  check "\"$bad\" ends with status 2 (got $status)" test "$status" = 2
  check "\"$bad\" is told in one line ($(cat "$WORK/err"))" test "$(lines "$WORK/err")" = 1 -a "$(lines "$WORK/out")" = 0
done
QUORREL_PORT=99999 "$SERVER" > "$WORK/out" 2> "$WORK/err"
status=$?
check "a bad QUORREL_PORT ends with status 2 (got $status)" test "$status" = 2
check "a bad QUORREL_PORT is told in one line" grep -qx 'QUORREL_PORT "99999" is not a port from 1 to 65535' "$WORK/err"
for bad in 4294967296 -1 12a ""; do
  QUORREL_SEED=$bad "$SERVER" > "$WORK/out" 2> "$WORK/err"
  status=$?
  check "QUORREL_SEED \"$bad\" ends with status 2 (got $status)" test "$status" = 2
  check "QUORREL_SEED \"$bad\" is told in one line ($(cat "$WORK/err"))" \
    grep -qx "QUORREL_SEED \"$bad\" is not a whole number from 0 to 4294967295" "$WORK/err"
done

# Waits for a line matching $2 in file $1, polling a bounded number of times.
wait_for() {
  for _ in $(seq 1 200); do
    grep -qE "$2" "$1" && return 0
    kill -0 "$PID" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}

run() {  # run SIGNAL ARGS...: starts the server, pokes it, stops it with SIGNAL
  local signal=$1; shift
  "$@" > "$WORK/run.out" 2> "$WORK/run.err" &
  PID=$!
  check "it says the port it races on" wait_for "$WORK/run.out" "^Racing on port $port\$"
  # A greeting, then a packet of another protocol: the host names it.
  exec 3<>"/dev/udp/127.0.0.1/$port"
  printf '\x00' >&3
  printf '\x0b\x09' >&3
  exec 3>&-
  check "its host answers on it" wait_for "$WORK/run.out" "^127\.0\.0\.1:[0-9]+ speaks protocol 9, ignored\$"
  kill "-$signal" "$PID"
  wait "$PID"
  local status=$?
  PID=
  check "$signal ends it with status 0 (got $status)" test "$status" = 0
  check "it ends by counting what it dropped: $(tail -n 1 "$WORK/run.out")" \
    grep -qE '^[0-9]+ packets? failed the checks and w(as|ere) dropped; [0-9]+ came late or w(as|ere) replaced$' \
    <(tail -n 1 "$WORK/run.out")
}

port=$((20000 + RANDOM % 20000))
run TERM "$SERVER" --port "$port"
port=$((port + 1))
QUORREL_PORT=$port run INT "$SERVER"

[ "$failures" = 0 ] && echo "all passed" || { echo "$failures failed"; exit 1; }
