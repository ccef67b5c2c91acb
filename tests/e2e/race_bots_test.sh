#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A server with two bots (quorrel_server --bots 2, every round of seed 13)
# and two games: ALPHA plays itself, BRAVO stands. The server plays every
# run itself from the players' inputs: both games build the server's level;
# ALPHA's win, judged by the server's run of its inputs, is printed alike by
# the server and both games, with the time ALPHA's own run counts by its
# steps; the bots race and win like people; and the round's board is
# printed alike by all three.
source "$(dirname "$0")/lib.sh"

# Not under the sanitizers: after this test's two sanitized games ended, the
# next end-to-end test's first capture of its window (import) wedged the
# virtual X server every time (3 of 3; never in the plain build, nor in the
# other order). The server's judging of races by inputs runs under the
# sanitizers in the race unit tests (SimRace.*).
if [ "${QUORREL_SANITIZE:-0}" = 1 ]; then
  echo "skipped under the sanitizers (see the comment at the top)"
  exit 0
fi

SERVER="$(dirname "$QUORREL")/quorrel_server"
NAMES=(ALPHA BRAVO)  # ALPHA plays itself
declare -A PID WIN
SERVER_PID=
trap 'stop_racers; cleanup' EXIT
base=$((20000 + RANDOM % 20000))
sport=$base

QUORREL_SEED=13 "$SERVER" --port "$sport" --bots 2 > "$(out server)" 2>&1 &
SERVER_PID=$!
wait_in server "^Racing on port $sport\$" || fail "the server races on port $sport"

export QUORREL_START=1 QUORREL_PEER=127.0.0.1:$sport
i=0
for n in "${NAMES[@]}"; do
  i=$((i + 1))
  pilot=()
  [ "$n" = ALPHA ] && pilot=(QUORREL_AUTOPILOT=1)
  open_racer "$n" $((base + i)) "${pilot[@]}"
  [ "$n" = BRAVO ] && xdotool windowmove "${WIN[$n]}" 10 520
done
xdotool windowfocus --sync "${WIN[ALPHA]}" 2>/dev/null  # the autopilot walks only in a window with the focus

judge_bots_race
stop_racers
finish
