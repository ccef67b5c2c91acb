# SPDX-License-Identifier: GPL-3.0-or-later
# Helpers for end-to-end tests of the shipped binary on the current X display.
# Sourced by the *_test.sh scripts: $1 = quorrel binary, $2 = source tree, $3 = x11_close.
set -uo pipefail
QUORREL=$(realpath "$1")
SRC=$(realpath "$2")
X11_CLOSE=$(realpath "$3")
WORK=$(mktemp -d /tmp/quorrel-e2e-XXXXXX)
# Each test keeps its settings file to itself.
export XDG_CONFIG_HOME="$WORK/config"
export XDG_DATA_HOME="$WORK/data"
# How the game is started: QUORREL_GAME_PRELOAD (set by test.sh for the
# sanitizer run) is preloaded into the game alone, not into the tools around it.
RUN=(env ${QUORREL_GAME_PRELOAD:+LD_PRELOAD=$QUORREL_GAME_PRELOAD})
GAME_PID=
failures=0

cleanup() {
  [ -n "$GAME_PID" ] && kill "$GAME_PID" 2>/dev/null
  [ -n "${KEEP_WORK:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
check() { local what=$1; shift; if "$@"; then pass "$what"; else fail "$what"; fi; }

# start_game OUTFILE [args...]: starts the game from the repository root.
start_game() {
  local out=$1; shift
  (cd "$SRC" && exec "${RUN[@]}" "$QUORREL" "$@") >"$out" 2>"$out.err" &
  GAME_PID=$!
  GAME_ERR="$out.err"
}

# wait_window: prints the id of the game's window once it is mapped.
wait_window() {
  local id
  for _ in $(seq 1 1200); do
    id=$(xdotool search --onlyvisible --name '^Quorrel$' 2>/dev/null | head -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$GAME_PID" 2>/dev/null || { game_died; return 1; }
    sleep 0.1
  done
  return 1
}

# open_game OUTFILE [LABEL [args...]]: starts the game, waits until its window is
# mapped (sets win to its id; ends the script when none appears) and its context
# lines are printed. LABEL tells the checks of repeated starts apart ("again").
open_game() {
  local out=$1 label=${2:+ $2}; shift; [ $# -gt 0 ] && shift
  start_game "$out" "$@"
  win=$(wait_window) || { fail "window appears$label"; finish; }
  wait_for_line "$out" '^core:' || fail "started$label"
}

# game_died: what the game said before it ended without a window. To standard
# error: wait_window runs in a command substitution, which keeps its standard output.
game_died() {
  {
    echo "the game ended before its window appeared; the end of its standard error:"
    [ -n "${GAME_ERR:-}" ] && tail -n 15 "$GAME_ERR"
  } >&2
}

# wait_exit: waits for the game to end and sets STATUS (124 if it would not).
# Not for a command substitution: only this shell can reap the game.
wait_exit() {
  for _ in $(seq 1 1200); do
    local state
    state=$(ps -o stat= -p "$GAME_PID" 2>/dev/null | cut -c1)
    if [ -z "$state" ] || [ "$state" = Z ]; then
      wait "$GAME_PID"; STATUS=$?; GAME_PID=; return 0
    fi
    sleep 0.1
  done
  kill "$GAME_PID"; wait "$GAME_PID" 2>/dev/null; GAME_PID=; STATUS=124
}

# wait_for_line FILE PATTERN: until the game printed a matching line. Gives up
# at once when the game has ended without it; the bound of polls only keeps a
# stuck game from hanging the test (a busy machine may take minutes).
wait_for_line() {
  for _ in $(seq 1 3000); do
    grep -qE "$2" "$1" && return 0
    if [ -n "${GAME_PID:-}" ] && ! kill -0 "$GAME_PID" 2>/dev/null; then
      grep -qE "$2" "$1"; return
    fi
    sleep 0.1
  done
  return 1
}

# screenshot WINDOW FILE: the window's contents as a PNG.
screenshot() { import -window "$1" "$2" 2>/dev/null; }

# pixel FILE X Y: "r,g,b" of one pixel, y from the top.
pixel() {
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}

count_colour() {  # count_colour FILE X Y W H R,G,B: pixels of exactly that colour in the box
  convert "$1" -crop "$4x$5+$2+$3" +repage -fill black +opaque "rgb($6)" -fill white -opaque "rgb($6)" \
    -format '%[fx:int(mean*w*h+0.5)]' info:
}

# near "R,G,B" "R,G,B" TOLERANCE: each channel within the tolerance.
near() {
  local IFS=,; local a=($1) b=($2)
  for i in 0 1 2; do
    local d=$(( a[i] - b[i] )); [ ${d#-} -le "$3" ] || return 1
  done
}

# looks FILE X Y R,G,B TOLERANCE: that pixel shows the colour; says what it showed when not.
looks() {
  local got; got=$(pixel "$1" "$2" "$3")
  near "$got" "$4" "$5" || { echo "  ($1 at $2,$3: got $got, expected $4 +-$5)"; return 1; }
}

# settle WINDOW FILE X Y R,G,B TOLERANCE [X Y R,G,B TOLERANCE ...]: screenshots
# until every listed pixel shows its colour (a slow build needs a few frames to
# catch up), at most 300 pictures. List every pixel the checks after it rely on:
# one that already looked right before the input may be a frame ahead of the others.
settle() {
  local win=$1 file=$2; shift 2
  for _ in $(seq 1 300); do
    screenshot "$win" "$file"
    local args=("$@") ok=1
    while [ ${#args[@]} -ge 4 ]; do
      near "$(pixel "$file" "${args[0]}" "${args[1]}")" "${args[2]}" "${args[3]}" || { ok=0; break; }
      args=("${args[@]:4}")
    done
    [ $ok = 1 ] && return 0
    sleep 0.2
  done
  return 1
}

# wait_title WINDOW FILE: until the title is drawn, so that input reaches it:
# START's red frame and EXIT's green one (not their highlights, which follow
# the pointer).
wait_title() { settle "$1" "$2" 250 137 170,0,0 1 749 237 0,170,0 1; }

# shown_level WINDOW FILE: until a level is drawn: its sky across the top.
shown_level() { settle "$1" "$2" 500 2 0,153,255 2; }

# The map in the 1000x500 window: its picture spans x 798-989 and rows 10-201
# (192 pixels a side, at the UI scale of that window), its legend under it.
MAP_X=798 MAP_Y=10 MAP_SIDE=192

# show_map WINDOW FILE: presses M once the level is shown (a key before that
# reaches the title) and waits until the map covers the sky in the top-right
# corner; FILE gets the screenshots.
show_map() {
  settle "$1" "$2" 900 30 0,153,255 0 || { fail "the level is shown"; return 1; }
  xdotool windowfocus --sync "$1" 2>/dev/null
  xdotool key m
  for _ in $(seq 1 300); do
    screenshot "$1" "$2"
    near "$(pixel "$2" 900 30)" 0,153,255 0 || return 0
    sleep 0.2
  done
  fail "M shows the map"
}

# Races of several named games and a server (PID and WIN are the script's
# associative arrays, SERVER_PID its server's).
# stop_racers: ends the named games (NAMES) and the server, for an EXIT trap.
stop_racers() {
  for n in "${NAMES[@]}"; do [ -n "${PID[$n]:-}" ] && kill "${PID[$n]}" 2>/dev/null; done
  [ -n "${SERVER_PID:-}" ] && kill "$SERVER_PID" 2>/dev/null
}
# serve_race SERVER [args...]: the dedicated server on QUORREL_PORT, standing
# where the game would (wait_for_line gives up when it ends, the clean-up
# stops it); sets port to the one it races on, and ends the script if none.
serve_race() {
  "$@" > "$WORK/server.out" 2> "$WORK/server.err" &
  GAME_PID=$!
  wait_for_line "$WORK/server.out" '^Racing on port [0-9]+$' || { fail "the server races"; finish; }
  port=$(sed -n 's/^Racing on port //p' "$WORK/server.out" | head -n 1)
}
# out NAME: where that game's (or "server"'s) standard output goes.
out() { echo "$WORK/$1.out"; }
# wait_in NAME PATTERN: a line of that game (or "server"), while it runs.
wait_in() {
  if [ "$1" = server ]; then GAME_PID=$SERVER_PID; else GAME_PID=${PID[$1]}; fi
  wait_for_line "$(out "$1")" "$2"
}
# count_in NAME PATTERN: how many lines match.
count_in() { grep -cE "$2" "$(out "$1")"; }
# wait_count NAME PATTERN N: until at least N lines match (or the game ended).
wait_count() {
  for _ in $(seq 1 3000); do
    [ "$(count_in "$1" "$2")" -ge "$3" ] && return 0
    if [ "$1" != server ] && ! kill -0 "${PID[$1]}" 2>/dev/null; then return 1; fi
    sleep 0.1
  done
  return 1
}
# open_racer NAME PORT [ENV=VALUE...]: the game, with NAME in a settings file
# of its own, racing on PORT (an empty PORT: no QUORREL_PORT, so that it races
# only once it joins); sets PID[NAME] and WIN[NAME] (its window: the one
# that was not there before), and ends the script when none appears; returns
# once it printed its context lines.
open_racer() {
  local n=$1 port=$2 known
  shift 2
  mkdir -p "$WORK/config-$n/quorrel"
  printf 'name = %s\n' "$n" > "$WORK/config-$n/quorrel/settings.ini"
  known=$(xdotool search --onlyvisible --name '^Quorrel$' 2>/dev/null)
  (cd "$SRC" && exec env XDG_CONFIG_HOME="$WORK/config-$n" ${port:+QUORREL_PORT="$port"} "$@" \
     "${RUN[@]}" "$QUORREL") > "$(out "$n")" 2> "$(out "$n").err" &
  PID[$n]=$!
  GAME_PID=${PID[$n]}
  WIN[$n]=
  for _ in $(seq 1 1200); do
    WIN[$n]=$(xdotool search --onlyvisible --name '^Quorrel$' 2>/dev/null | grep -vxF "${known:-none}" | head -n 1)
    [ -n "${WIN[$n]}" ] && break
    kill -0 "${PID[$n]}" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "${WIN[$n]}" ] || { fail "$n's window appears"; finish; }
  wait_in "$n" '^core:' || fail "$n starts"
}

# judge_win SEED: the race of a server whose every round is of SEED and the
# games ALPHA (on the autopilot) and BRAVO (standing), from their lines: both
# build the server's level; ALPHA's win, judged by the server's run of its
# inputs, is what its own run counted and is printed alike by all; nobody's
# run parted from the server's. Sets alpha (ALPHA's number) and judged (its time).
judge_win() {
  local n seed=$1
  for n in "${NAMES[@]}"; do
    wait_in "$n" "^level seed $seed\$" || fail "$n builds the server's level"
  done
  check "the server's round is of seed $seed" grep -qx "round 1: seed $seed" "$(out server)"
  alpha=$(sed -nE 's/^player ([0-9]+) \(ALPHA\) joined$/\1/p' "$(out server)" | head -n 1)
  check "the server admits ALPHA ($alpha)" test -n "$alpha"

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
}

# judge_board: the board of the round judge_win judged, once the round ended:
# ALPHA's time and BRAVO's DNF, the same on the server and in every game;
# nobody lagged out. Sets results (the server's board line).
judge_board() {
  local n
  wait_in server '^round 1 results: ' || fail "the server ends the round"
  results=$(grep '^round 1 results: ' "$(out server)" | head -n 1)
  check "the board has ALPHA's time ($results)" grep -qF "ALPHA $judged s" <<< "$results"
  check "and BRAVO's DNF" grep -qF "BRAVO DNF" <<< "$results"
  for n in "${NAMES[@]}"; do
    wait_in "$n" '^round 1 results: ' || fail "$n prints the board"
    check "$n prints the server's board" grep -qxF "$results" "$(out "$n")"
  done
  check "nobody lagged out" sh -c "! grep -q 'lagged out' $(out server)"
}

# judge_bots_race: the race of a server with --bots 2 (every round of seed
# 13) and the games ALPHA (on the autopilot) and BRAVO (standing): both hear
# of the bots; ALPHA's win as judge_win judges it; the round's board, once
# its time is up (BRAVO never climbs), as judge_board judges it, with the
# bots' wins too.
judge_bots_race() {
  local n
  for n in "${NAMES[@]}"; do
    wait_in "$n" '^player 1 \(BOT1\) joined$' || fail "$n is told of BOT1"
    check "$n is told of BOT2" grep -qx 'player 2 (BOT2) joined' "$(out "$n")"
  done
  judge_win 13
  judge_board
  check "the board has the bots' wins" \
    grep -qE 'BOT1 [0-9.]+ s.*BOT2 [0-9.]+ s|BOT2 [0-9.]+ s.*BOT1 [0-9.]+ s' <<< "$results"
}

# Network namespaces of a test's own (as root, with iproute2), for races
# across paths it makes: NETS lists them, HELPERS the processes beside the
# racers (switches, lists), for take_down_net.
NETS=()
HELPERS=()
# skip WHY: the machine does not let the test run; CTest counts status 77
# as skipped.
skip() { echo "skipped: $*"; exit 77; }
# until_true N COMMAND...: polls the command, at most N times 0.1 s apart.
until_true() {
  local n=$1; shift
  for _ in $(seq 1 "$n"); do "$@" && return 0; sleep 0.1; done
  return 1
}
# The namespaces of a run of these tests that was killed (a time-out's
# SIGKILL runs no EXIT trap): quorrel-NAME-PID, its PID gone.
sweep_namespaces() {
  local ns
  for ns in $(ip netns list 2>/dev/null | cut -d' ' -f1); do
    case "$ns" in
      quorrel-*-[0-9]*) kill -0 "${ns##*-}" 2>/dev/null || ip netns delete "$ns" 2>/dev/null ;;
    esac
  done
}
# net_namespace NS: a new namespace with its loopback up; skips where none
# can be made or entered (a container without the rights).
net_namespace() {
  [ ${#NETS[@]} = 0 ] && sweep_namespaces
  ip netns add "$1" 2> "$WORK/netns.err" || skip "cannot make a network namespace: $(cat "$WORK/netns.err")"
  NETS+=("$1")
  ip -n "$1" link set lo up 2> "$WORK/netns.err" && ip netns exec "$1" true 2>> "$WORK/netns.err" ||
    skip "cannot enter a network namespace: $(cat "$WORK/netns.err")"
}
# take_down_net: for an EXIT trap: the racers, then the helpers, each gone
# before its namespace is (bounded: what will not end is killed), then the
# namespaces, with their interfaces and nftables tables, then the work folder.
take_down_net() {
  local pid ns
  stop_racers
  for pid in "${HELPERS[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${HELPERS[@]}"; do
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  for ns in "${NETS[@]}"; do ip netns delete "$ns" 2>/dev/null; done
  cleanup
}

finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"; exit 1
  fi
  echo "all checks passed"
}
