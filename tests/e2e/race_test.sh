#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Two games on one X server race: A hosts (no peer) with seed 44 chosen, so
# its rounds are of seed 44; B joins A (QUORREL_PEER) and plays itself. Both
# print the round and build its level; each names the other as joined; B's
# dot shows on A's map in race number 2's colour; B's win is judged by A,
# and both print the same time for it (B's own "won after" line too); when
# B is killed A says B left once B has been silent 30 s, and the dot goes. B's trace
# tells where it draws A, every frame.
source "$(dirname "$0")/lib.sh"

PIDA= PIDB=
trap 'kill $PIDA $PIDB 2>/dev/null; cleanup' EXIT
CYAN=0,255,255  # race number 2's colour: the first to join
# A's map: 256 x 256 in the top-right corner, 10 pixels in.
map_dots() { count_colour "$1" $MAP_X $MAP_Y $MAP_SIDE $MAP_SIDE "$2"; }
# A game that built another level later printed another line: the last one counts.
last_level() { grep '^level seed' "$1" | tail -n 1; }
named() {  # named DIR NAME: a settings folder giving the player that name
  mkdir -p "$1/quorrel"
  printf 'name = %s\n' "$2" > "$1/quorrel/settings.ini"
}
named "$WORK/config-a" ANN
named "$WORK/config-b" BOB
base=$((20000 + RANDOM % 20000))

export QUORREL_PORT=$base QUORREL_SEED=44 QUORREL_START=1
export XDG_CONFIG_HOME="$WORK/config-a"
open_game "$WORK/a.out" "A"
winA=$win PIDA=$GAME_PID
wait_for_line "$WORK/a.out" '^Racing on port [0-9]+$' || fail "A races"
portA=$(sed -n 's/^Racing on port //p' "$WORK/a.out" | head -n 1)
wait_for_line "$WORK/a.out" '^gen done$' || fail "A builds its round's level"
check "A's round is of the seed it chose" grep -qE '^round 1: seed 44$' "$WORK/a.out"
show_map "$winA" "$WORK/a-map.png"

unset QUORREL_SEED
export QUORREL_PORT=$((base + 1)) QUORREL_PEER=127.0.0.1:$portA QUORREL_AUTOPILOT=1 QUORREL_TRACE=1
export XDG_CONFIG_HOME="$WORK/config-b"
start_game "$WORK/b.out"
PIDB=$GAME_PID
winB=
for _ in $(seq 1 200); do  # B's window: the one that is not A's
  winB=$(xdotool search --onlyvisible --name '^Quorrel$' 2>/dev/null | grep -vx "$winA" | head -n 1)
  [ -n "$winB" ] && break
  sleep 0.1
done
[ -n "$winB" ] || { fail "B's window appears"; finish; }
# Below A, once B has placed its window itself (it does so before its context lines).
wait_for_line "$WORK/b.out" '^core:' || fail "B starts"
for _ in $(seq 1 50); do
  xdotool windowmove "$winB" 10 520
  xwininfo -id "$winB" | grep -q 'Absolute upper-left Y: *520' && break
  sleep 0.2
done
xdotool windowfocus --sync "$winB" 2>/dev/null  # the autopilot walks only in a window with the focus
wait_for_line "$WORK/b.out" '^level seed 44$' || fail "B builds the round's level"
check "B was told of the round" grep -qE '^round 1: seed 44$' "$WORK/b.out"
check "A's last level is seed 44" test "$(last_level "$WORK/a.out")" = "level seed 44"
check "B's last level is seed 44 too" test "$(last_level "$WORK/b.out")" = "level seed 44"
wait_for_line "$WORK/a.out" '^player 2 \(BOB\) joined$' || fail "A says B joined"
check "B says A joined" grep -qx 'player 1 (ANN) joined' "$WORK/b.out"
dots=0
for i in $(seq 1 300); do
  screenshot "$winA" "$WORK/a-map.png"
  dots=$(map_dots "$WORK/a-map.png" "$CYAN")
  [ "$dots" -gt 0 ] && break
  sleep 0.2
done
check "A's map shows B as a dot in B's colour ($dots pixels)" test "$dots" -gt 0

if [ "${QUORREL_SANITIZE:-0}" = 1 ]; then
  echo "skipped under the sanitizers: B's climb to the win (the race tests cover the win line)"
else
  # Until A judges the win, or B played 400 s of game time without one (a
  # round lost to its time limit is followed by another of the same seed).
  won=no
  while [ "$(grep -c '^eye ' "$WORK/b.out")" -lt 400 ]; do
    grep -qE '^player 2 \(BOB\) won after [0-9.]+ s$' "$WORK/a.out" && { won=yes; break; }
    kill -0 "$PIDB" 2>/dev/null || break
    sleep 0.1
  done
  check "A says B won: $(grep -E '^player [0-9]+ \(.*\) won' "$WORK/a.out")" test "$won" = yes
  judged=$(sed -nE 's/^player 2 \(BOB\) won after ([0-9.]+) s$/\1/p' "$WORK/a.out" | head -n 1)
  wait_for_line "$WORK/b.out" '^won after [0-9.]+ s$' || fail "B says it won"
  check "B prints the time A judged ($(grep -E '^won after' "$WORK/b.out"))" \
    test "$(sed -nE 's/^won after ([0-9.]+) s$/\1/p' "$WORK/b.out" | head -n 1)" = "$judged"
  wait_for_line "$WORK/b.out" "^player 2 \\(BOB\\) won after $judged s$" || fail "B names its own win as A does"
fi

# B's trace: a line a frame for A's capsule drawn (once B has walked away
# from it), on a clock that runs, and A standing still where it stands.
wait_for_line "$WORK/b.out" '^other 1 [0-9.]+ -?[0-9.]+ -?[0-9.]+ -?[0-9.]+$' || fail "B's trace tells where it draws A"
# Enough of them to judge (without the climb above, as under the sanitizers,
# the first has only just come): bounded by B's own frames, not a clock.
for _ in $(seq 1 600); do
  [ "$(grep -c '^other 1 ' "$WORK/b.out")" -ge 120 ] && break
  kill -0 "$PIDB" 2>/dev/null || break
  sleep 0.1
done
check "B's lines for A run on in time, and the last 60 stand still" awk '
  $1 == "other" && $2 == 1 { if (n && $3 <= t) back = 1; t = $3; x[n] = $4; y[n] = $5; z[n] = $6; n++ }
  END {
    if (n < 60 || back) exit 1
    for (i = n - 60; i < n; i++) if ((x[i] - x[n-1])^2 + (y[i] - y[n-1])^2 + (z[i] - z[n-1])^2 > 0.01) exit 1
  }' "$WORK/b.out"

check "after the race A is still on seed 44 ($(last_level "$WORK/a.out"))" \
  test "$(last_level "$WORK/a.out")" = "level seed 44"
check "and so is B ($(last_level "$WORK/b.out"))" test "$(last_level "$WORK/b.out")" = "level seed 44"
kill -9 "$PIDB"
wait "$PIDB" 2>/dev/null
PIDB= GAME_PID=$PIDA
# The host keeps a silent player's place for 30 s; allow for slow frames.
wait_for_line "$WORK/a.out" '^player 2 \(BOB\) left$' || fail "A says B left once B is gone"
for i in $(seq 1 100); do
  screenshot "$winA" "$WORK/a-gone.png"
  dots=$(map_dots "$WORK/a-gone.png" "$CYAN")
  [ "$dots" = 0 ] && break
  sleep 0.2
done
check "and B's dot is gone ($dots pixels)" test "$dots" = 0
GAME_PID=$PIDA
"$X11_CLOSE" "$winA"
wait_exit
PIDA=
check "A ends with status 0 (got $STATUS)" test "$STATUS" = 0
finish
