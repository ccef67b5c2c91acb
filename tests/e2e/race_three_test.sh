#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Three games race on a dedicated server (quorrel_server, every round of seed
# 44), one of them playing itself. All three build the server's round; each
# names the two others as they join; the autopilot's win, as the server
# judged it, is printed alike by all three, and so is the round's board.
# A game killed is said to have left by the two others, 30 s after it fell silent. The server stopped,
# the games say so and keep greeting it; started again, it is joined by
# them, and they race its new round.
source "$(dirname "$0")/lib.sh"

SERVER="$(dirname "$QUORREL")/quorrel_server"
NAMES=(ALPHA BRAVO CHARLIE)  # ALPHA plays itself
declare -A PID WIN NUMBER
SERVER_PID=
trap 'stop_racers; cleanup' EXIT
base=$((20000 + RANDOM % 20000))
sport=$base
# wait_line NAME LINE: that very line, while the game runs.
wait_line() {
  for _ in $(seq 1 3000); do
    grep -qxF "$2" "$(out "$1")" && return 0
    if ! kill -0 "${PID[$1]}" 2>/dev/null; then grep -qxF "$2" "$(out "$1")"; return; fi
    sleep 0.1
  done
  return 1
}
start_server() {
  QUORREL_SEED=44 "$SERVER" --port "$sport" >> "$(out server)" 2>&1 &
  SERVER_PID=$!
  wait_in server "^Racing on port $sport\$" || fail "the server races on port $sport"
}

start_server
export QUORREL_START=1 QUORREL_PEER=127.0.0.1:$sport
i=0
for n in "${NAMES[@]}"; do
  i=$((i + 1))
  pilot=()
  [ "$n" = ALPHA ] && pilot=(QUORREL_AUTOPILOT=1 QUORREL_TRACE=1)
  # The game places its window before its context lines; then ours: A on
  # top, B below it, C beside the screen.
  open_racer "$n" $((base + i)) "${pilot[@]}"
  case $n in
    BRAVO) xdotool windowmove "${WIN[$n]}" 10 520 ;;
    CHARLIE) xdotool windowmove "${WIN[$n]}" 1290 10 ;;
  esac
done
xdotool windowfocus --sync "${WIN[ALPHA]}" 2>/dev/null  # the autopilot walks only in a window with the focus

for n in "${NAMES[@]}"; do
  wait_in server "^player [0-9]+ \\($n\\) joined\$" || fail "the server admits $n"
  NUMBER[$n]=$(sed -nE "s/^player ([0-9]+) \\($n\\) joined\$/\\1/p" "$(out server)" | head -n 1)
done
for n in "${NAMES[@]}"; do
  wait_in "$n" '^level seed 44$' || fail "$n builds the server's round"
  check "$n was told of the round" grep -qx 'round 1: seed 44' "$(out "$n")"
  for m in "${NAMES[@]}"; do
    [ "$m" = "$n" ] && continue
    wait_in "$n" "^player ${NUMBER[$m]} \\($m\\) joined\$" || fail "$n says $m joined"
  done
done
check "the server began the round with seed 44" grep -qx 'round 1: seed 44' "$(out server)"
last_level() { grep '^level seed' "$(out "$1")" | tail -n 1; }
check "all three play the same level ($(last_level ALPHA), $(last_level BRAVO), $(last_level CHARLIE))" \
  test "$(last_level ALPHA)" = "level seed 44" -a "$(last_level BRAVO)" = "level seed 44" \
       -a "$(last_level CHARLIE)" = "level seed 44"

a=${NUMBER[ALPHA]}
if [ "${QUORREL_SANITIZE:-0}" = 1 ]; then
  echo "skipped under the sanitizers: the autopilot's climb to the win (the race tests cover the win line)"
else
  # Until the server judges ALPHA's win, or ALPHA played 400 s of game time
  # without one (a round lost to its time limit is followed by another).
  GAME_PID=${PID[ALPHA]}
  won=no
  while [ "$(count_in ALPHA '^eye ')" -lt 400 ]; do
    grep -qE "^player $a \\(ALPHA\\) won after [0-9.]+ s\$" "$(out server)" && { won=yes; break; }
    kill -0 "${PID[ALPHA]}" 2>/dev/null || break
    sleep 0.1
  done
  check "the server judges ALPHA's win: $(grep -E '^player [0-9]+ \(.*\) won' "$(out server)")" test "$won" = yes
  line=$(grep -E "^player $a \\(ALPHA\\) won after [0-9.]+ s\$" "$(out server)" | head -n 1)
  for n in "${NAMES[@]}"; do
    wait_line "$n" "$line" || fail "$n prints the win as the server judged it: $line"
  done
  wait_in ALPHA '^won after [0-9.]+ s$' || fail "ALPHA says it won"
  check "ALPHA's own line has the server's time ($(grep -E '^won after' "$(out ALPHA)"))" \
    test "$(grep -E '^won after' "$(out ALPHA)" | head -n 1 | sed 's/^won after //')" = "${line##* won after }"
fi

# The board, once the round ends (30 s after a win, at the latest three minutes after GO).
wait_in server '^round [0-9]+ results: ' || fail "the server ends the round with its board"
results=$(grep -E '^round [0-9]+ results: ' "$(out server)" | head -n 1)
for n in "${NAMES[@]}"; do
  wait_in "$n" '^round [0-9]+ results: ' || fail "$n prints the board"
  check "$n's board reads as the server's ($results)" \
    test "$(grep -E '^round [0-9]+ results: ' "$(out "$n")" | head -n 1)" = "$results"
done

# CHARLIE killed: the server hears nothing more from it, and the others are told.
c=${NUMBER[CHARLIE]}
kill -9 "${PID[CHARLIE]}"
wait "${PID[CHARLIE]}" 2>/dev/null
PID[CHARLIE]=
for n in ALPHA BRAVO; do
  wait_in "$n" "^player $c \\(CHARLIE\\) left\$" || fail "$n says CHARLIE left"
done

# The server stopped: each game says so once and goes on greeting it.
connects() { count_in "$1" "^Connecting to 127\\.0\\.0\\.1:$sport\$"; }
declare -A BEFORE
levels() { count_in "$1" '^level seed 44$'; }
kill -TERM "$SERVER_PID"
wait "$SERVER_PID"
status=$?
SERVER_PID=
check "the server ends with status 0 (got $status)" test "$status" = 0
for n in ALPHA BRAVO; do
  wait_in "$n" "^Connection to 127\\.0\\.0\\.1:$sport lost: greeting it again\$" || fail "$n says the server is lost"
  lost=$(connects "$n")
  wait_count "$n" "^Connecting to 127\\.0\\.0\\.1:$sport\$" $((lost + 1)) || fail "$n greets the server again"
  BEFORE[$n]=$(levels "$n")
done

# Started again once both are greeting: they are admitted, and race its
# first round (not a later one: the new server's clock, behind the old
# one's, must not make its rounds look late).
restarted=$(wc -l < "$(out server)")
start_server
for n in ALPHA BRAVO; do
  wait_count server "^player [0-9]+ \\($n\\) joined\$" 2 || fail "the server started again admits $n"
  wait_count "$n" '^level seed 44$' $((BEFORE[$n] + 1)) || fail "$n builds the new server's round"
done
check "both race the new server's first round ($(tail -n +$((restarted + 1)) "$(out server)" | grep -E '^round' | tr '\n' ';'))" \
  test "$(tail -n +$((restarted + 1)) "$(out server)" | grep -cE '^round [0-9]+ results: ')" = 0

for n in ALPHA BRAVO; do
  GAME_PID=${PID[$n]}
  "$X11_CLOSE" "${WIN[$n]}"
  wait_exit
  PID[$n]=
  check "$n ends with status 0 (got $STATUS)" test "$STATUS" = 0
done
finish
