#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A hosting game under a flood of hostile packets (tests/support/race_flood):
# a joiner that is admitted, asks for a round, then sends a real player's
# states among thousands that fail the checks, while a second socket speaks
# another protocol. The game goes on drawing, shows the one honest player
# walking east from the start and nothing anywhere else, names the other
# protocol now and then (not once a packet), and ends cleanly, counting what
# it dropped.
source "$(dirname "$0")/lib.sh"

FLOOD="$(dirname "$X11_CLOSE")/race_flood"
CYAN=0,255,255  # race number 2's colour: the first to join a hosting game
export QUORREL_PORT=$((20000 + RANDOM % 20000)) QUORREL_SEED=44 QUORREL_START=1 QUORREL_FRAMES=1000000
open_game "$WORK/run.out"
wait_for_line "$WORK/run.out" '^Racing on port [0-9]+$' || fail "the game races"
port=$(sed -n 's/^Racing on port //p' "$WORK/run.out" | head -n 1)
wait_for_line "$WORK/run.out" '^gen done$' || fail "the round's level is built"
show_map "$win" "$WORK/map.png"
"$FLOOD" "$port" 8 > "$WORK/flood.out" &
FLOOD_PID=$!
# The start is the height field's cell (138, 113) (north up, rows from the top), map pixel (103, 85) of the
# 192 pixels a side: window (901, 95). The honest player walks 32 units east in 8 s, 16 cells, 12 pixels;
# anything beyond that band is a bad place.
# Pictures for as long as the flood runs, however many a busy machine takes.
first= last=
for i in $(seq 1 1200); do
  kill -0 "$FLOOD_PID" 2>/dev/null || break
  sleep 0.25
  screenshot "$win" "$WORK/map-$i.png"
  in_band=$(count_colour "$WORK/map-$i.png" 895 90 24 11 "$CYAN")
  anywhere=$(count_colour "$WORK/map-$i.png" $MAP_X $MAP_Y $MAP_SIDE $MAP_SIDE "$CYAN")
  [ "$anywhere" = "$in_band" ] || fail "a dot outside the honest player's path in picture $i ($anywhere vs $in_band pixels)"
  if [ "$in_band" -gt 0 ]; then
    x=$(convert "$WORK/map-$i.png" -crop 24x11+895+90 +repage -fill black +opaque "rgb($CYAN)" -trim -format '%X' info: | tr -d '+')
    [ -z "$first" ] && first=$x
    last=$x
  fi
done
wait "$FLOOD_PID"
check "the flood went out: $(cat "$WORK/flood.out")" grep -qE '^sent [0-9]+ packets' "$WORK/flood.out"
check "the game drew on and the honest player moved east on the map (from +$first to +$last)" \
  test -n "$first" -a "${last:-0}" -gt "${first:-0}"
check "the honest player joined" grep -qE '^player 2 \(FLOOD\) joined$' "$WORK/run.out"
# At most a line per address every 5 s, however many packets of it came.
others=$(grep -c 'speaks protocol 9, ignored$' "$WORK/run.out")
check "the other protocol is named now and then, not once a packet ($others lines)" test "$others" -ge 1 -a "$others" -le 4
"$X11_CLOSE" "$win"
wait_exit
check "the game ends with status 0 (got $STATUS)" test "$STATUS" = 0
dropped=$(sed -nE 's/^([0-9]+) packets failed the checks and were dropped; [0-9]+ (came|come) late or w(as|ere) replaced$/\1/p' "$WORK/run.out")
check "it counted thousands of packets that failed the checks (${dropped:-none})" test "${dropped:-0}" -gt 2000
check "and drew frames all along: $(grep -E '^frames' "$WORK/run.out" | head -n 1)" grep -qE '^frames [0-9]+' "$WORK/run.out"
finish
