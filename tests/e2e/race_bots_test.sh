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

for n in "${NAMES[@]}"; do
  wait_in "$n" '^level seed 13$' || fail "$n builds the server's level"
  wait_in "$n" '^player 1 \(BOT1\) joined$' || fail "$n is told of BOT1"
  check "$n is told of BOT2" grep -qx 'player 2 (BOT2) joined' "$(out "$n")"
done
check "the server's round is of seed 13" grep -qx 'round 1: seed 13' "$(out server)"
alpha=$(sed -nE 's/^player ([0-9]+) \(ALPHA\) joined$/\1/p' "$(out server)" | head -n 1)
check "the server admits ALPHA ($alpha)" test -n "$alpha"

# ALPHA's win, as the server's run of its inputs judged it, and as its own
# run counted it.
wait_in server "^player $alpha \\(ALPHA\\) won after [0-9.]+ s\$" || fail "the server judges ALPHA's win"
judged=$(sed -nE "s/^player $alpha \\(ALPHA\\) won after ([0-9.]+) s\$/\\1/p" "$(out server)" | head -n 1)
wait_in ALPHA '^own run: won after [0-9.]+ s$' || fail "ALPHA's own run wins"
check "ALPHA's own run counts the server's time ($(grep '^own run' "$(out ALPHA)"))" \
  grep -qx "own run: won after $judged s" "$(out ALPHA)"
for n in "${NAMES[@]}"; do
  wait_in "$n" "^player $alpha \\(ALPHA\\) won after $judged s\$" || fail "$n prints ALPHA's win after $judged s"
done
check "ALPHA prints the time judged" grep -qx "won after $judged s" "$(out ALPHA)"
check "nobody's run parted from the server's" sh -c "! grep -q \"^the host's run\" $(out ALPHA) $(out BRAVO)"
check "nobody lagged out" sh -c "! grep -q 'lagged out' $(out server)"

# The board, once the round's time is up (BRAVO never climbs): the bots'
# wins on it, and the same line everywhere.
wait_in server '^round 1 results: ' || fail "the server ends the round"
results=$(grep '^round 1 results: ' "$(out server)" | head -n 1)
check "the board has ALPHA's time ($results)" grep -qF "ALPHA $judged s" <<< "$results"
check "and the bots' wins" grep -qE 'BOT1 [0-9.]+ s.*BOT2 [0-9.]+ s|BOT2 [0-9.]+ s.*BOT1 [0-9.]+ s' <<< "$results"
check "and BRAVO's DNF" grep -qF "BRAVO DNF" <<< "$results"
for n in "${NAMES[@]}"; do
  wait_in "$n" "^round 1 results: " || fail "$n prints the board"
  check "$n prints the server's board" grep -qxF "$results" "$(out "$n")"
done

stop_racers
finish
