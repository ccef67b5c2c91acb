# SPDX-License-Identifier: GPL-3.0-or-later
# What the records server's end-to-end tests share (sourced): starting and
# stopping servers on free ports, the game's client from the shell, and the
# two suites every store must pass. Needs SERVER, PROBE, GHOSTS, DATA and
# WORK set, and `cleanup_more` (may be empty) for what the test started.
failures=0
check() {  # check WHAT COMMAND...
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
lines() { wc -l < "$1" | tr -d ' '; }

declare -A PORT PID
cleanup_servers() {
  local name
  for name in "${!PID[@]}"; do
    [ -n "${PID[$name]}" ] && kill -KILL "${PID[$name]}" 2>/dev/null && wait "${PID[$name]}" 2>/dev/null
  done
  return 0
}

# Waits for a line matching $2 in file $1, after its first $4 lines (those
# of a server started before), while process $3 lives: bounded, for a server
# that never says it (under the sanitizers a start takes seconds).
wait_for() {
  for _ in $(seq 1 600); do
    tail -n "+$((${4:-0} + 1))" "$1" | grep -qE "$2" && return 0
    kill -0 "$3" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}

# launch_server NAME [ARGUMENTS...]: a records server with its own state
# folder (kept across starts of the same NAME) on a port of its own (the
# same as before for a NAME started again); await_server NAME waits for it to
# listen, and tries other ports while the one it took was taken.
declare -A ARGS SAID
launch_server() {
  local name=$1; shift
  ARGS[$name]="$*"
  mkdir -p "$WORK/$name"
  touch "$WORK/$name.out"
  SAID[$name]=$(lines "$WORK/$name.out")
  PORT[$name]=${PORT[$name]:-$((20000 + RANDOM % 30000))}
  "$SERVER" --port "${PORT[$name]}" --state "$WORK/$name" --records "$@" >> "$WORK/$name.out" 2>> "$WORK/$name.err" &
  PID[$name]=$!
}
await_server() {
  local name=$1 tries
  for tries in 1 2 3 4 5 6 7 8 9 10; do
    wait_for "$WORK/$name.out" "^Records on TCP port ${PORT[$name]} " "${PID[$name]}" "${SAID[$name]}" && return 0
    kill -KILL "${PID[$name]}" 2>/dev/null
    wait "${PID[$name]}" 2>/dev/null
    PID[$name]=
    grep -q "cannot listen on TCP port" "$WORK/$name.err" || break  # another failure than a taken port
    PORT[$name]=$((20000 + RANDOM % 30000))
    # shellcheck disable=SC2086  # the arguments as given, split again
    launch_server "$name" ${ARGS[$name]}
  done
  echo "server $name did not start: $(tail -n 3 "$WORK/$name.err")"
  return 1
}
start_server() {
  launch_server "$@"
  await_server "$1"
}

stop_server() {  # stop_server NAME SIGNAL
  kill "-$2" "${PID[$1]}"
  wait "${PID[$1]}" 2>/dev/null
  local status=$?
  PID[$1]=
  return $status
}

probe() {  # probe NAME ARGUMENTS...: the game's client asking server NAME
  local name=$1; shift
  "$PROBE" "127.0.0.1:${PORT[$name]}" "$WORK/known_hosts.$name" "$@"
}

key_of() { sed -n "s/^key $1 //p" "$WORK/ghosts.list"; }

# Three players submit through A and B (the same server, or two sharing a
# board): the board orders them, a slower run is told its place and not
# kept, and each forgery is refused in one line; a ranked run's ghost comes
# back as it was submitted.
board_suite() {
  local a=$1 b=$2 g="$WORK/ghosts"
  mkdir -p "$g"
  (cd "$DATA" && "$GHOSTS" "$g" 7) > "$WORK/ghosts.list" || { check "the runs are made" false; return; }
  probe "$a" submit "$g/ann-slower.ghost" "$g/bob.ghost" "$g/cid.ghost" > "$WORK/submit.a"
  probe "$b" submit "$g/ann.ghost" > "$WORK/submit.b"
  probe "$a" submit "$g/pilot.ghost" "$g/impostor.ghost" "$g/forged-time.ghost" "$g/edited.ghost" \
    "$g/unsigned.ghost" "$g/otherbuild.ghost" "$g/ann-slower.ghost" >> "$WORK/submit.a"
  local want
  want=$(printf '%s\n' \
    "submitted kept 1 of 1: Kept: place 1 of 1" \
    "submitted kept 1 of 2: Kept: place 1 of 2" \
    "submitted kept 2 of 3: Kept: place 2 of 3" \
    "submitted kept 2 of 4: Kept: place 2 of 4" \
    "failed: The name ann is taken on this server by another player's key" \
    "failed: Not ranked: the replay won after 63.5 s, the file claims 10.0 s" \
    "failed: Not ranked: its signature does not hold" \
    "failed: Not ranked: an unsigned ghost (format 2): only signed runs are ranked")
  check "the runs are kept in order, the forgeries refused in one line each: $(cat "$WORK/submit.a")" \
    test "$(head -n 8 "$WORK/submit.a")" = "$want"
  check "another build's run is refused, both builds named" \
    grep -qx 'failed: Not ranked: made by build "quorrel-0.0 0000000 GNU-1.0 Debug z80", this server is build ".*"' \
    <(sed -n 9p "$WORK/submit.a")
  check "a slower run of ANN is told ANN's place and not kept" \
    test "$(sed -n 10p "$WORK/submit.a")" = "submitted not-kept 1 of 4: Not kept: your best on this seed is faster, place 1 of 4"
  check "ANN's faster run replaces the slower one: $(cat "$WORK/submit.b")" \
    test "$(cat "$WORK/submit.b")" = "submitted kept 1 of 3: Kept: place 1 of 3"

  probe "$b" --key "$(key_of ANN)" board 7 > "$WORK/board"
  want=$(printf '%s\n' "board 7 ranked 4" "row 1 ANN 61.9 person" "row 2 CID 62.5 autopilot" \
    "row 3 BOB 63.5 person" "row 4 CID 65.5 person" "yours 1 ANN 61.9 person")
  check "the board orders them, the autopilot's run marked: $(cat "$WORK/board")" \
    test "$(awk '{ if ($1 == "board") print; else print $1, $2, $3, $4, $6 }' "$WORK/board")" = "$want"
  local id
  id=$(awk '$1 == "row" && $2 == 1 { print $5 }' "$WORK/board")
  probe "$a" ghost "$id" "$WORK/downloaded.ghost" > "$WORK/ghost"
  check "the best run's ghost comes back byte for byte" cmp -s "$WORK/downloaded.ghost" "$g/ann.ghost"
  check "the server says what it kept" grep -qx "records: seed 7: BOB kept after 63.5 s, place 1 of 2" "$WORK/$a.out"
  probe "$a" daily > "$WORK/daily"
  check "it answers the day's seed" grep -qxE 'daily [0-9]+' "$WORK/daily"
}

# Many players submitting while server KILLED is killed with SIGKILL; then
# every run it acknowledged is on the board that CHECK (KILLED started again
# on its state, or another server on the same database) answers.
kill_suite() {
  local killed=$1 check=$2 g="$WORK/many" n=40
  mkdir -p "$g"
  (cd "$DATA" && "$GHOSTS" "$g" 13 --players $n) > "$WORK/many.list" || { check "the runs are made" false; return; }
  local files=() i
  for i in $(seq 1 $n); do files+=("$g/P$i.ghost"); done
  probe "$killed" submit "${files[@]}" > "$WORK/acked" &
  local submitter=$!
  # Killed once five are acknowledged, with the others still coming.
  for _ in $(seq 1 1200); do
    [ "$(grep -c '^submitted kept' "$WORK/acked")" -ge 5 ] && break
    kill -0 $submitter 2>/dev/null || break
    sleep 0.02
  done
  stop_server "$killed" KILL
  wait $submitter
  local acked
  acked=$(grep -c '^submitted kept' "$WORK/acked")
  check "the server was killed with runs still coming: $acked of $n acknowledged" test "$acked" -ge 5 -a "$acked" -lt $n
  # shellcheck disable=SC2086  # the arguments as given, split again
  [ "$check" = "$killed" ] && { start_server "$killed" ${ARGS[$killed]} || return; }
  local missing=0 name key line
  for i in $(seq 1 $n); do
    line=$(sed -n "${i}p" "$WORK/acked")
    case $line in "submitted kept"*) ;; *) continue ;; esac
    name=P$i
    key=$(sed -n "s/^key $name //p" "$WORK/many.list")
    probe "$check" --key "$key" board 13 > "$WORK/yours"
    grep -qE "^yours [0-9]+ $name " "$WORK/yours" || { missing=$((missing + 1)); echo "lost: $name ($line; the board: $(tr "\n" " " < "$WORK/yours"))"; }
  done
  check "every acknowledged run is on the board after the kill ($missing lost)" test "$missing" = 0
}
