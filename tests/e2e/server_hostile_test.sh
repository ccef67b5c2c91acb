#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The dedicated server among hostile senders (tests/support/race_spoof): two
# honest players stay listed, shown and walking, never at a place they were
# not, while a flood of malformed packets comes from other ports and, from a
# raw socket, datagrams forged with the honest players' own address and port
# (LEFT, BYE, START, PING and STATE with wrong tokens, protocol 9, HELLOs of
# garbage, the link's own kinds) and strangers from made-up addresses. The
# server names each kind of sender at most once per address in 5 s, answers
# a stranger with at most one small packet a packet in its session (the
# handshake's answers are each smaller than what they answer), counts what it dropped
# and ends with status 0 on SIGTERM. The flood alone runs first: it needs no
# raw socket, and it is what the sanitizer run most needs to see. Where raw
# sockets are not permitted the forged part is skipped, and says so. No
# window: the game's binary is not run.
source "$(dirname "$0")/lib.sh"

SERVER="$(dirname "$QUORREL")/quorrel_server"
SPOOF="$(dirname "$X11_CLOSE")/race_spoof"
export QUORREL_PORT=$((20000 + RANDOM % 20000))
serve_race "$SERVER"
must_drop=0

# run NAME [--no-spoof]: one run of race_spoof against the server, and its checks.
run() {
  local name=$1; shift
  local out="$WORK/$name.out" from
  from=$(wc -l < "$WORK/server.out")
  "$SPOOF" "$port" "$@" > "$out" 2> "$out.err"
  local status=$?
  if [ "$status" = 77 ]; then
    echo "skipped: $name: $(cat "$out.err")"
    return
  fi
  check "$name: race_spoof ran to the end (status $status)" test "$status" = 0
  [ "$status" = 0 ] || { tail -n 5 "$out" "$out.err"; return; }
  # What the server said during the run (and, of the run before, what came late).
  tail -n +"$((from + 1))" "$WORK/server.out" > "$WORK/$name.server"

  local line count=0
  local pattern='^honest player ([0-9]+) \(([A-Z0-9]+)\) shown in ([0-9]+) of ([0-9]+) PLAYERS packets, moved ([0-9.]+) units, moving in ([0-9]+) of ([0-9]+) stretches, at a forged place in ([0-9]+), listed in ([0-9]+) of ([0-9]+) ROSTER packets, number ([0-9]+) to the end$'
  while read -r line; do
    [[ $line =~ $pattern ]] || { fail "$name: a line as expected: $line"; continue; }
    count=$((count + 1))
    local number=${BASH_REMATCH[1]} who=${BASH_REMATCH[2]} shown=${BASH_REMATCH[3]} packets=${BASH_REMATCH[4]}
    local moved=${BASH_REMATCH[5]} moving=${BASH_REMATCH[6]} stretches=${BASH_REMATCH[7]} forged=${BASH_REMATCH[8]}
    local listed=${BASH_REMATCH[9]} rosters=${BASH_REMATCH[10]} kept=${BASH_REMATCH[11]}
    check "$name: $who is shown in every PLAYERS packet since it was first ($shown of $packets)" \
      test "$shown" = "$packets" -a "$packets" -ge 50
    check "$name: $who is seen walking in every stretch ($moving of $stretches, $moved units)" \
      test "$moving" = "$stretches" -a "$stretches" -ge 7
    check "$name: $who is never shown where it was not ($forged packets)" test "$forged" = 0
    check "$name: $who stays listed ($listed of $rosters ROSTER packets)" test "$listed" = "$rosters" -a "$rosters" -ge 1
    check "$name: $who keeps its race number $number to the end" test "$kept" = "$number"
    check "$name: the server says $who joined once" test "$(grep -cx "player [0-9]* ($who) joined" "$WORK/$name.server")" = 1
  done < <(grep '^honest player ' "$out")
  check "$name: two honest players were watched" test "$count" = 2

  local sent toward answers largest
  read -r sent toward answers largest < <(sed -nE \
    's/^flood packets sent ([0-9]+) from [0-9]+ ports, ([0-9]+) of them for the server to drop; it answered with ([0-9]+) packets, the largest ([0-9]+) bytes before the seal.s [0-9]+$/\1 \2 \3 \4/p' "$out")
  check "$name: the flood went out ($sent packets)" test "${sent:-0}" -ge 1000
  check "$name: each flood packet got at most one answer ($answers for $sent)" test "${answers:-0}" -le "${sent:-0}"
  check "$name: and a small one (the largest $largest bytes, in the seal)" test "${largest:-99}" -le 18
  must_drop=$((must_drop + ${toward:-0}))

  local spoofed wrong
  read -r spoofed wrong < <(sed -nE 's/^spoofed packets sent ([0-9]+), ([0-9]+) of them for the server to drop.*/\1 \2/p' "$out")
  must_drop=$((must_drop + ${wrong:-0}))
  if [ "$*" != --no-spoof ]; then
    check "$name: packets were forged in the honest players' names ($spoofed)" test "${spoofed:-0}" -ge 1000
    # Each honest player got the server's answers to packets it never sent
    # (RETRYs to greetings forged in its name, which its link drops): the
    # forged source reached the server as the player's own.
    check "$name: the server took them as the honest players' own: $(grep -c 'dropped [1-9][0-9]* packets from the server' "$out") of 2" \
      test "$(grep -c 'dropped [1-9][0-9]* packets from the server' "$out")" = 2
  fi

  # Lines per address and kind (the address taken out), against what 5 s a
  # line allows over the run's hostile part, plus one for where the windows fall.
  local lasted allowed worst
  lasted=$(sed -nE 's/^hostile traffic lasted ([0-9.]+) s$/\1/p' "$out")
  allowed=$(awk -v s="${lasted:-0}" 'BEGIN { print int(s / 5) + 2 }')
  worst=$(awk 'match($0, /[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+:[0-9]+/) {
                 n[substr($0, 1, RSTART - 1) "ADDRESS" substr($0, RSTART + RLENGTH) " (" substr($0, RSTART, RLENGTH) ")"]++
               }
               END { for (k in n) print n[k], k }' "$WORK/$name.server" | sort -rn | head -n 1)
  check "$name: every address is named at most $allowed times a kind in $lasted s (most: ${worst:-none})" \
    test "$(echo "${worst:-0}" | awk '{ print $1 }')" -le "$allowed"
  check "$name: nobody won (no forged state was taken)" test "$(grep -c ' won after ' "$WORK/$name.server")" = 0
}

run flood --no-spoof
run spoofed

kill -TERM "$GAME_PID"
wait_exit
check "SIGTERM ends the server with status 0 (got $STATUS)" test "$STATUS" = 0
dropped=$(sed -nE 's/^([0-9]+) packets? failed the checks and w(as|ere) dropped; [0-9]+ came late or w(as|ere) replaced$/\1/p' \
  "$WORK/server.out")
check "the server counted what it dropped (${dropped:-no count}; at least half of the $must_drop sent to be)" \
  test "${dropped:-0}" -ge $((must_drop / 2)) -a "$must_drop" -gt 0
check "the server's standard error is empty" test ! -s "$WORK/server.err"
finish
