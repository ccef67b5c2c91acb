#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# quorrel_server --records postgresql://... against a real PostgreSQL that
# this test starts (initdb in a folder of its own, run as an unprivileged
# user, on a Unix socket in that folder, a password required) and always
# stops: the store's own tests on it, then two records servers sharing its
# board (three players through either, forgeries refused, a name kept by
# its first key across both), one of them killed with SIGKILL while runs
# come in and every run it acknowledged on the other's board; the password
# never printed nor left on the command line. Ends with 77 (skipped) only
# where PostgreSQL is not installed; tools/deps.sh test installs it.
# Usage: records_postgres_test.sh SERVER PROBE GHOSTS DATA RECORDS_TESTS
set -u
SERVER=$1 PROBE=$2 GHOSTS=$3 DATA=$4 STORE_TESTS=$5
here=$(dirname "$0")
. "$here/postgres_lib.sh"
if ! postgres_bin > /dev/null; then
  echo "PostgreSQL is not installed (package postgresql): skipped"
  exit 77
fi
WORK=$(mktemp -d)
. "$here/records_lib.sh"
trap 'cleanup_servers; stop_postgres; [ -n "${KEEP_WORK:-}" ] || rm -rf "$WORK"' EXIT
start_postgres "$WORK/db" || exit 1
url=$POSTGRES_URL password=$POSTGRES_PASSWORD
shown="postgresql://records:***@/boards?host=$WORK/db&port=5432"

# The store's own tests, on this database (they start from no table).
QUORREL_TEST_POSTGRES=$url "$STORE_TESTS" --gtest_filter='*postgresql*' > "$WORK/store.log" 2>&1
status=$?
check "the store's tests pass on PostgreSQL: $(grep -E '^\[  (PASSED|FAILED) ' "$WORK/store.log" | head -n 3 | tr '\n' ' ')" \
  test $status = 0 -a "$(grep -c '^\[       OK \] Records/Store\..*/postgresql' "$WORK/store.log")" -ge 5

# Two servers at once on a fresh schema: one makes it, the other waits for it.
psql_boards 'DROP TABLE IF EXISTS runs, names, schema_version' > /dev/null || { echo "psql failed"; exit 1; }
launch_server a "$url"
launch_server b "$url"
await_server a || exit 1
await_server b || exit 1
check "it says where the boards are, the password masked" grep -qxF "Records on TCP port ${PORT[a]} (PostgreSQL $shown)" "$WORK/a.out"
check "and not on its command line either" bash -c "! tr '\\0' ' ' < /proc/${PID[a]}/cmdline | grep -qF -- '$password'"
wrong="postgresql://records:not-$password@/boards?host=$WORK/db&port=5432"
"$SERVER" --port $((20000 + RANDOM % 30000)) --state "$WORK/wrong" --records "$wrong" > "$WORK/wrong.out" 2> "$WORK/wrong.err"
status=$?
check "a wrong password ends it with status 1 in one line: $(cat "$WORK/wrong.err")" \
  test $status = 1 -a "$(lines "$WORK/wrong.err")" = 1
check "which names the place with the password masked" grep -qF "cannot keep records in PostgreSQL $shown: " "$WORK/wrong.err"
check "and holds no password" bash -c "! grep -qF -- '$password' '$WORK/wrong.err' '$WORK/wrong.out'"
board_suite a b
kill_suite a b
stop_server b TERM
status=$?
check "the other ends with status 0 on SIGTERM (got $status)" test $status = 0
check "no line of either server holds the password" bash -c "! grep -qF -- '$password' '$WORK'/a.out '$WORK'/a.err '$WORK'/b.out '$WORK'/b.err"

[ "$failures" = 0 ] && echo "all passed" || { echo "$failures failed"; exit 1; }
