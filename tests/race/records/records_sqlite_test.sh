#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# quorrel_server --records with its SQLite store, end to end: three players
# submit real runs (replayed by the server), the board orders them, every
# forgery is refused in one line, and a server killed with SIGKILL while
# runs come in keeps every run it acknowledged across its restart.
# Usage: records_sqlite_test.sh SERVER PROBE GHOSTS DATA
set -u
SERVER=$1 PROBE=$2 GHOSTS=$3 DATA=$4
WORK=$(mktemp -d)
. "$(dirname "$0")/records_lib.sh"
trap 'cleanup_servers; [ -n "${KEEP_WORK:-}" ] || rm -rf "$WORK"' EXIT

start_server one || exit 1
check "it says where it keeps the boards" grep -qx "Records on TCP port ${PORT[one]} (SQLite $WORK/one/records.sqlite)" "$WORK/one.out"
check "in WAL mode" test -f "$WORK/one/records.sqlite-wal"
board_suite one one
kill_suite one one
stop_server one TERM
status=$?
check "SIGTERM ends it with status 0 (got $status)" test $status = 0
check "it ends with its counts: $(grep '^records: [0-9]' "$WORK/one.out")" grep -qE '^records: [0-9]+ runs? kept, [0-9]+ not faster, [0-9]+ refused; [0-9]+ questions? answered$' "$WORK/one.out"

"$SERVER" --records sqlite://x > "$WORK/bad.out" 2> "$WORK/bad.err"
status=$?
check "a --records that is no postgresql:// URL ends with status 2 in one line: $(cat "$WORK/bad.err")" \
  test $status = 2 -a "$(lines "$WORK/bad.err")" = 1

[ "$failures" = 0 ] && echo "all passed" || { echo "$failures failed"; exit 1; }
