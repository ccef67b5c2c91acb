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
check "--version names the release and the race protocol" grep -qx "quorrel_server $version, race protocol 5" "$WORK/version"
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
  check "it says its key's fingerprint" wait_for "$WORK/run.out" "^(Made the key|Key) [A-Z2-7]{4}(-[A-Z2-7]{4}){3} \\("
  # A packet in clear: outside any session, refused (and counted below).
  exec 3<>"/dev/udp/127.0.0.1/$port"
  printf '\x0b\x09' >&3
  exec 3>&-
  kill "-$signal" "$PID"
  wait "$PID"
  local status=$?
  PID=
  check "$signal ends it with status 0 (got $status)" test "$status" = 0
  check "it ends by counting what it dropped: $(tail -n 1 "$WORK/run.out")" \
    grep -qE '^[0-9]+ packets? failed the checks and w(as|ere) dropped; [0-9]+ came late or w(as|ere) replaced$' \
    <(tail -n 1 "$WORK/run.out")
}

fingerprint() { sed -nE 's/^(Made the key|Key) ([A-Z2-7-]+) .*/\2/p' "$WORK/run.out"; }
port=$((20000 + RANDOM % 20000))
run TERM "$SERVER" --port "$port" --state "$WORK/state"
check "its first start makes its key" grep -q "^Made the key .* ($WORK/state/server_key)\$" "$WORK/run.out"
check "the key is its owner's alone" test "$(stat -c %a "$WORK/state/server_key")" = 600
first=$(fingerprint)
port=$((port + 1))
QUORREL_PORT=$port STATE_DIRECTORY="$WORK/state" run INT "$SERVER"
check "systemd's state folder holds the same key: $first, $(fingerprint)" test "$(fingerprint)" = "$first" -a -n "$first"
mkdir -p "$WORK/badkey"
printf 'not a key\n' > "$WORK/badkey/server_key"
"$SERVER" --port "$port" --state "$WORK/badkey" > "$WORK/out" 2> "$WORK/err"
status=$?
check "a key file that is no key ends with status 1 (got $status)" test "$status" = 1
check "and says so in one line ($(cat "$WORK/err"))" grep -qx "quorrel_server: cannot use the key $WORK/badkey/server_key: it is not a host key" "$WORK/err"
check "and is left as it was" grep -qx 'not a key' "$WORK/badkey/server_key"

[ "$failures" = 0 ] && echo "all passed" || { echo "$failures failed"; exit 1; }
