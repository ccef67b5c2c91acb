#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The dedicated server against an attempt to lock new players out
# (tests/support/race_jam): 70 idle peer links and 7,000 HELLOs a second from
# one address, and a real joiner from another that gets in all the same. The
# join is judged by what was seen (joined, or not within the run), not by a
# time. The server says nothing about the links, and names the joiner once.
# No window: the game's binary is not run.
source "$(dirname "$0")/lib.sh"

SERVER="$(dirname "$QUORREL")/quorrel_server"
JAM="$(dirname "$X11_CLOSE")/race_jam"
export QUORREL_PORT=$((20000 + RANDOM % 20000))
serve_race "$SERVER"

"$JAM" "$port" 12 > "$WORK/jam.out" 2> "$WORK/jam.err"
status=$?
check "race_jam ran to the end (status $status): $(head -n 2 "$WORK/jam.out" | tr '\n' ' ')$(cat "$WORK/jam.err")" \
  test "$status" = 0
check "the joiner got in while the jam went on" grep -qE '^joined in [0-9.]+ s as number 1$' "$WORK/jam.out"
hellos=$(sed -nE 's/^sent ([0-9]+) HELLOs from one port.*/\1/p' "$WORK/jam.out")
check "the flood went out (${hellos:-no} HELLOs)" test "${hellos:-0}" -ge 20000
check "the server named the joiner once" test "$(grep -cx 'player 1 (JOINER) joined' "$WORK/server.out")" = 1
check "and no flooder: nothing else joined" test "$(grep -c ' joined$' "$WORK/server.out")" = 1
check "nor a line about the links' address ($(grep -c '127\.0\.0\.2' "$WORK/server.out"))" \
  test "$(grep -c '127\.0\.0\.2' "$WORK/server.out")" = 0

kill -TERM "$GAME_PID"
wait_exit
check "SIGTERM ends the server with status 0 (got $STATUS)" test "$STATUS" = 0
check "the server's standard error is empty" test ! -s "$WORK/server.err"
finish
