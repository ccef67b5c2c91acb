#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The game playing itself in a real window: the autopilot takes over after
# START, walks to the pyramid of seed 44 and climbs it (50 s of game time, a
# minute or two on a software renderer), and once the player is above the
# winning height the red "YOU WIN" blinks in the middle of the screen. The run
# is kept as the autopilot's ghost, which then climbs beside the player; the
# same file copied in as the player's own is not the player's, and a best
# time written into the records without a run that replays to it is none.
# With SUBMIT RUNS on, the records server beside it is asked whether it
# ranks the seed, and, without a board for it, is sent nothing.
source "$(dirname "$0")/lib.sh"

if [ "${QUORREL_SANITIZE:-0}" = 1 ]; then
  # Several times slower there: the climb would outlast the test's time.
  echo "skipped under the sanitizers: the playtest and the play tests cover the climb there"
  exit 0
fi
# A records server beside it, with SUBMIT RUNS on: seed 44 has no board
# there, so the win is not sent, and the server's key is remembered.
SERVER="$(dirname "$QUORREL")/quorrel_server"
SERVER_PID=
trap '[ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null; cleanup' EXIT
rport=$((20000 + RANDOM % 20000))
"$SERVER" --port "$rport" --records --state "$WORK/server" > "$WORK/server.out" 2>&1 &
SERVER_PID=$!
mkdir -p "$XDG_CONFIG_HOME/quorrel"
printf 'records_server = 127.0.0.1:%s\nsubmit_runs = 1\n' "$rport" > "$XDG_CONFIG_HOME/quorrel/settings.ini"
GAME_PID=$SERVER_PID
wait_for_line "$WORK/server.out" "^Records on TCP port $rport " || fail "the records server listens"
export QUORREL_SEED=44 QUORREL_START=1 QUORREL_AUTOPILOT=1 QUORREL_TRACE=1
open_game "$WORK/run.out"
# Until the win, or 300 s of game time without one (an eye line a game second):
# however slowly a busy machine plays.
won=no
while [ "$(grep -c '^eye ' "$WORK/run.out")" -lt 300 ]; do
  grep -qE '^won after [0-9.]+ s$' "$WORK/run.out" && { won=yes; break; }
  kill -0 "$GAME_PID" 2>/dev/null || break
  sleep 0.1
done
check "the autopilot wins: $(grep -E '^won after' "$WORK/run.out")" test "$won" = yes
# Strongly red pixels (the text at least about two thirds opaque, over sky or ground).
count_red() {  # count_red FILE X Y W H
  convert "$1" -crop "$4x$5+$2+$3" +repage -fx 'r>0.6 && g<0.35 && b<0.4 ? 1 : 0' -format '%[fx:int(mean*w*h+0.5)]' info:
}
# The text fades out and in twice a second: take pictures until one shows it.
red=0
for i in $(seq 1 60); do
  screenshot "$win" "$WORK/win-$i.png"
  red=$(count_red "$WORK/win-$i.png" 250 150 500 200)
  [ "$red" -gt 300 ] && break
done
check "red win text in the middle of the window ($red pixels)" test "$red" -gt 300
check "none of it at the top" test "$(count_red "$WORK/win-$i.png" 0 0 1000 100)" = 0
# The win's time is the autopilot's first best on the seed: kept as its ghost,
# not among the player's records, and shown in white under the text.
check "the run is kept as the autopilot's ghost of seed 44" \
  grep -qE '^time [0-9]+\.[0-9]$' "$XDG_DATA_HOME/quorrel/ghosts/44-autopilot.ghost"
check "the player's records are left alone" test ! -e "$XDG_DATA_HOME/quorrel/records.ini"
check "a line of white text under the win text" test "$(count_colour "$WORK/win-$i.png" 250 270 500 60 255,255,255)" -gt 200
wait_for_line "$WORK/run.out" "^Records server 127\.0\.0\.1:$rport: seed 44 has no board: the run is not submitted\$" ||
  fail "the records server is asked for seed 44's board, and the win is not sent: $(grep '^Records server' "$WORK/run.out")"
check "the records server's key is remembered" grep -q "^127\.0\.0\.1:$rport [0-9a-f]\{64\}\$" "$XDG_DATA_HOME/quorrel/known_hosts"
check "and it kept no run" sh -c "! grep -q 'kept after' '$WORK/server.out'"
"$X11_CLOSE" "$win"
wait_exit
check "closed with status 0 (got $STATUS)" test "$STATUS" = 0

# The kept run plays again to the same win.
ghost=$XDG_DATA_HOME/quorrel/ghosts/44-autopilot.ghost
verified=$("$(dirname "$QUORREL")/quorrel_playtest" --verify "$ghost" 2>/dev/null)
check "--verify replays the ghost: $verified" grep -q '^verified: seed 44 won after' <<<"$verified"

# Played by hand, the same seed shows the autopilot's run as its ghost: on the
# map, a dot in its pink near the start in the first seconds, while the timer runs.
# Its copy as the player's ghost, and a best of 0.1 s, are said and ignored.
check "the game made the player a key, for the player alone" \
  test "$(stat -c %a "$XDG_DATA_HOME/quorrel/player_key")" = 600
grep -qx "by autopilot" "$ghost" || fail "the autopilot's ghost does not say it is the autopilot's"
cp "$ghost" "$XDG_DATA_HOME/quorrel/ghosts/44.ghost"
printf '44 = 0.1\n' >"$XDG_DATA_HOME/quorrel/records.ini"
unset QUORREL_AUTOPILOT
open_game "$WORK/again.out" again
show_map "$win" "$WORK/map.png"
# Under the map its legend: a swatch per mark, YOU in the player's red, then the goal's orange.
check "the map's legend shows YOU's red" looks "$WORK/map.png" 808 216 255,0,0 1
check "the map's legend shows the goal's orange" looks "$WORK/map.png" 808 230 255,160,0 1
count_pink() {  # count_pink FILE X Y W H: the autopilot ghost's dot colour, give or take
  convert "$1" -crop "$4x$5+$2+$3" +repage \
    -fx 'abs(r-1)<0.04 && abs(g-0.6)<0.04 && abs(b-0.8)<0.04 ? 1 : 0' -format '%[fx:int(mean*w*h+0.5)]' info:
}
pink=0
for i in $(seq 1 50); do
  screenshot "$win" "$WORK/map-$i.png"
  pink=$(count_pink "$WORK/map-$i.png" 700 0 300 300)
  [ "$pink" -gt 4 ] && break
  sleep 0.1
done
check "the autopilot's ghost shows on the map ($pink pixels of its tint)" test "$pink" -gt 4
timer() { convert "$1" -crop 120x40+440+0 +repage ppm:-; }
changed=no
for i in $(seq 1 100); do
  screenshot "$win" "$WORK/timer-$i.png"
  [ "$i" -gt 1 ] && ! cmp -s <(timer "$WORK/timer-1.png") <(timer "$WORK/timer-$i.png") && { changed=yes; break; }
  sleep 0.1
done
check "the timer's digits change between pictures" test "$changed" = yes
check "the player's records are still untouched" test "$(cat "$XDG_DATA_HOME/quorrel/records.ini")" = "44 = 0.1"
"$X11_CLOSE" "$win"
wait_exit
check "closed again with status 0 (got $STATUS)" test "$STATUS" = 0
check "the autopilot's ghost copied as the player's is refused in one line" \
  grep -qxF "Ghost file \"$XDG_DATA_HOME/quorrel/ghosts/44.ghost\" is not the player's: it is the autopilot's run" \
  "$WORK/again.out"
check "the claimed best of 0.1 s is ignored in one line" grep -qF \
  "Records file \"$XDG_DATA_HOME/quorrel/records.ini\": seed 44's 0.1 s is ignored: no ghost of the player's replays to it (\"$XDG_DATA_HOME/quorrel/ghosts/44.ghost\" is not the player's: it is the autopilot's run)" \
  "$WORK/again.out"
finish
