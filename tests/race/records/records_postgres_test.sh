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
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
  echo "PostgreSQL is not installed (package postgresql): skipped"
  exit 77
fi
WORK=$(mktemp -d)
. "$(dirname "$0")/records_lib.sh"
PG=
stop_postgres() {
  [ -n "$PG" ] || return 0
  kill -INT "$PG" 2>/dev/null  # a fast shutdown
  wait "$PG" 2>/dev/null
  PG=
}
trap 'cleanup_servers; stop_postgres; [ -n "${KEEP_WORK:-}" ] || rm -rf "$WORK"' EXIT

# PostgreSQL refuses to run as root: as nobody there, as ourselves otherwise.
as_db=()
if [ "$(id -u)" = 0 ]; then
  as_db=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
  chmod 755 "$WORK"
fi
db="$WORK/db"
mkdir -p "$db"
password="pw-$RANDOM$RANDOM-secret"
printf '%s\n' "$password" > "$db/password"
[ "$(id -u)" = 0 ] && chown -R nobody:nogroup "$db"
if ! "${as_db[@]}" "$bin/initdb" -D "$db/data" -U records --pwfile="$db/password" --auth=scram-sha-256 \
       -E UTF8 --no-instructions > "$WORK/initdb.log" 2>&1; then
  echo "initdb failed: $(tail -n 5 "$WORK/initdb.log")"
  exit 1
fi
rm -f "$db/password"
# No TCP at all: a socket in the test's folder, so no port is taken.
"${as_db[@]}" "$bin/postgres" -D "$db/data" -k "$db" -c listen_addresses= -p 5432 -c max_connections=40 \
  -c shared_buffers=16MB > "$WORK/postgres.log" 2>&1 &
PG=$!
ready=0
for _ in $(seq 1 600); do
  "$bin/pg_isready" -q -h "$db" -p 5432 && { ready=1; break; }
  kill -0 "$PG" 2>/dev/null || break
  sleep 0.05
done
if [ $ready != 1 ]; then
  echo "PostgreSQL did not start: $(tail -n 5 "$WORK/postgres.log")"
  exit 1
fi
PGPASSWORD=$password "$bin/createdb" -h "$db" -p 5432 -U records boards || { echo "createdb failed"; exit 1; }
url="postgresql://records:$password@/boards?host=$db&port=5432"
shown="postgresql://records:***@/boards?host=$db&port=5432"

# The store's own tests, on this database (they start from no table).
QUORREL_TEST_POSTGRES=$url "$STORE_TESTS" --gtest_filter='*postgresql*' > "$WORK/store.log" 2>&1
check "the store's tests pass on PostgreSQL: $(grep -E '^\[  (PASSED|FAILED) ' "$WORK/store.log" | head -n 3 | tr '\n' ' ')" \
  grep -q '^\[  PASSED  \] 5 tests' "$WORK/store.log"

# Two servers at once on a fresh schema: one makes it, the other waits for it.
PGPASSWORD=$password "$bin/psql" -q -h "$db" -p 5432 -U records -d boards \
  -c 'DROP TABLE IF EXISTS runs, names, schema_version' > /dev/null || { echo "psql failed"; exit 1; }
launch_server a "$url"
launch_server b "$url"
await_server a || exit 1
await_server b || exit 1
check "it says where the boards are, the password masked" grep -qxF "Records on TCP port ${PORT[a]} (PostgreSQL $shown)" "$WORK/a.out"
check "and not on its command line either" bash -c "! tr '\\0' ' ' < /proc/${PID[a]}/cmdline | grep -qF -- '$password'"
board_suite a b
kill_suite a b
stop_server b TERM
status=$?
check "the other ends with status 0 on SIGTERM (got $status)" test $status = 0
check "no line of either server holds the password" bash -c "! grep -qF -- '$password' '$WORK'/a.out '$WORK'/a.err '$WORK'/b.out '$WORK'/b.err"

[ "$failures" = 0 ] && echo "all passed" || { echo "$failures failed"; exit 1; }
