#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A race across a real bad path: the server (quorrel_server --bots 2, every
# round of seed 13) in a network namespace of its own, two games in another,
# joined by a wire that delays every packet by 150 +- 50 ms each way (vde2's
# wirefilter between a vde_switch's tap in the server's namespace and a tap
# of its own in the games') and loses 5 % of the UDP arriving on either side
# (nftables). ALPHA plays itself; BRAVO stands, with QUORREL_TRACE=1, and
# watches the bots climb. Both build the server's level, ALPHA's win judged
# by the server from the inputs that crossed the path is the one its own run
# counts, the board is the server's on both sides; and the bots and ALPHA
# walk on BRAVO's screen without standing or leaping
# (tests/support/trace_motion.py judges its trace: each frame's step over
# that frame's duration by the game's clock, so that a slow frame of a busy
# machine is no leap). It takes as long as the round: some 100 s.
# Where namespaces, tap devices or nftables are not permitted (a container
# without the rights) it says why and ends with status 77, which CTest
# counts as skipped. It makes everything it uses itself, and takes it all
# down again on any exit: processes, nft tables, interfaces, namespaces.
source "$(dirname "$0")/lib.sh"

# Not under the sanitizers, for the reason in race_bots_test.sh: sanitized
# games on the virtual X server wedged the next test's first window capture.
[ "${QUORREL_SANITIZE:-0}" = 1 ] && skip "under the sanitizers (see race_bots_test.sh)"

for tool in ip vde_switch wirefilter nft python3; do
  command -v "$tool" >/dev/null || { fail "$tool is installed (tools/deps.sh test)"; finish; }
done

SERVER="$(dirname "$QUORREL")/quorrel_server"
SUPPORT=$(realpath "$(dirname "$0")/../support")
NAMES=(ALPHA BRAVO)  # ALPHA plays itself, BRAVO stands and traces
declare -A PID WIN
SERVER_PID=
NS_SERVER=quorrel-server-$$
NS_GAME=quorrel-game-$$
# HELPERS: the switch, the wire and the echo.
SERVER_IP=10.213.0.1
GAME_IP=10.213.0.2
WIRE=$WORK/wire
# The path (for bench/race_lossy_path.sh): wirefilter's delay in ms (0 for
# none) and the percentage lost.
WIRE_DELAY=${QUORREL_WIRE_DELAY:-150+50}
WIRE_LOSS=${QUORREL_WIRE_LOSS:-5}
# How the others must move on BRAVO's screen, among the frames they walk:
# standing in at most 2 % of them, with no step over LARGEST times the
# mean. The bots are held to the goal, 2 times: the server plays them
# itself, so only the path to BRAVO is between. Measured here (a Release
# build, llvmpipe, 23 to 59 frames a second, idle or on two cores kept
# busy, 11 runs): they stood in no frame, with a largest step of 1.13 to
# 1.16 times the mean (1.12 on the wire without delay or loss). ALPHA's
# inputs cross the path to the server too, and a run of its places lost or
# late beyond the 200 ms a capsule goes on for shows as a stop and a step
# (3.6 times the mean on one of bench/remote_motion's 20 simulated paths):
# it is held to 4 times. Measured: it stood in at most 0.09 % of them,
# with a largest step of 1.13 to 2.18 times the mean. Drawn as the pictures
# arrived, the others stood in a third of the frames on such a path, with
# steps of 10 times the mean (bench/remote_motion).
STOOD=2
LARGEST_BOTS=2
LARGEST_ALPHA=4

trap take_down_net EXIT

# The two namespaces, each with its loopback up.
net_namespace "$NS_SERVER"
net_namespace "$NS_GAME"

# The wire: a hub with a tap in the server's namespace, and wirefilter from
# its socket to a tap of its own in the game's. -d 150+50 delays each packet
# in each direction by 100 to 200 ms, evenly spread; -N lets a packet with
# less delay overtake one with more, as a jittery path does (without it the
# wire keeps their order, holding the quick behind the slow).
mkdir -p "$WIRE"
# Both read commands from standard input and end at its end: they read a
# pipe that nobody writes (the clean-up ends them).
mkfifo "$WIRE/console"
exec {console}<> "$WIRE/console"
ip netns exec "$NS_SERVER" vde_switch --hub --tap qtap0 --sock "$WIRE/hub" <&"$console" > "$WIRE/switch.log" 2>&1 &
HELPERS+=($!)
until_true 50 ip -n "$NS_SERVER" link show qtap0 > /dev/null 2>&1 && until_true 50 test -S "$WIRE/hub/ctl" ||
  skip "cannot make a tap device: $(grep -v '^vde\$' "$WIRE/switch.log" | head -n 3)"
delay=()
[ "$WIRE_DELAY" != 0 ] && delay=(-d "$WIRE_DELAY" -N)
ip netns exec "$NS_GAME" wirefilter -v "$WIRE/hub:tap://qtap1" "${delay[@]}" <&"$console" > "$WIRE/wire.log" 2>&1 &
HELPERS+=($!)
until_true 50 ip -n "$NS_GAME" link show qtap1 > /dev/null 2>&1 ||
  skip "cannot make the wire's tap device: $(head -n 3 "$WIRE/wire.log")"

# Addresses on a subnet of their own; each side knows the other's hardware
# address, so that no ARP exchange waits on the wire.
mac() { ip -n "$1" -o link show "$2" | sed -nE 's/.* link\/ether ([0-9a-f:]+) .*/\1/p'; }
ip -n "$NS_SERVER" addr add "$SERVER_IP/24" dev qtap0 && ip -n "$NS_SERVER" link set qtap0 up &&
  ip -n "$NS_GAME" addr add "$GAME_IP/24" dev qtap1 && ip -n "$NS_GAME" link set qtap1 up &&
  ip -n "$NS_SERVER" neigh replace "$GAME_IP" lladdr "$(mac "$NS_GAME" qtap1)" dev qtap0 nud permanent &&
  ip -n "$NS_GAME" neigh replace "$SERVER_IP" lladdr "$(mac "$NS_SERVER" qtap0)" dev qtap1 nud permanent ||
  { fail "the wire's addresses are set"; finish; }

# The loss: 5 % of the UDP arriving in each namespace, dropped on the way in.
# (Dropped on the way out, the sender's send would fail, which a lost packet
# never makes it do.)
for ns in "$NS_SERVER" "$NS_GAME"; do
  ip netns exec "$ns" nft -f - > "$WORK/nft.err" 2>&1 <<EOF || skip "cannot load nftables rules: $(cat "$WORK/nft.err")"
table inet quorrel_loss {
  chain input {
    type filter hook input priority 0; policy accept;
    meta l4proto udp counter
    meta l4proto udp numgen random mod 100 < $WIRE_LOSS counter drop
  }
}
EOF
done

# The wire's round trip, to know it delays: ten datagrams from the game's
# namespace, echoed from the server's. The quickest is bounded below by the
# delay's least each way, which a busy machine can only add to.
ip netns exec "$NS_SERVER" python3 "$SUPPORT/round_trip.py" echo "$SERVER_IP" 9 > "$WORK/echo.out" 2>&1 &
echo_pid=$!
HELPERS+=($echo_pid)
until_true 100 grep -q '^echoing' "$WORK/echo.out" || { fail "the echo starts: $(cat "$WORK/echo.out")"; finish; }
trips=$(ip netns exec "$NS_GAME" python3 "$SUPPORT/round_trip.py" send "$SERVER_IP" 9)
wait "$echo_pid"
read -r back quickest slowest <<< "$trips"
echo "the wire's round trips: $back of 10 back, the quickest $quickest ms, the slowest $slowest ms"
check "datagrams cross the wire both ways ($back of 10)" test "${back:-0}" -ge 5
if [[ $WIRE_DELAY =~ ^([0-9]+)\+([0-9]+)$ ]]; then
  least=$((2 * (BASH_REMATCH[1] - BASH_REMATCH[2])))
  check "the wire delays: no round trip under $least ms ($quickest)" test "${quickest:-0}" -ge "$least"
fi

sport=$((20000 + RANDOM % 20000))
serve_race env QUORREL_SEED=13 ip netns exec "$NS_SERVER" "$SERVER" --port "$sport" --bots 2
SERVER_PID=$GAME_PID
check "the server races on its port ($port)" test "$port" = "$sport"

# Both games in the game's namespace. open_racer's ENV=VALUE words go to
# env: the command after them, ip netns exec, starts the game there (each
# exec keeps the process, so PID[NAME] is the game's).
export QUORREL_START=1 QUORREL_PEER=$SERVER_IP:$sport
open_racer ALPHA $((sport + 1)) QUORREL_AUTOPILOT=1 ip netns exec "$NS_GAME"
open_racer BRAVO $((sport + 2)) QUORREL_TRACE=1 ip netns exec "$NS_GAME"
xdotool windowmove "${WIN[BRAVO]}" 10 520
xdotool windowfocus --sync "${WIN[ALPHA]}" 2>/dev/null  # the autopilot walks only in a window with the focus

judge_bots_race
stop_racers

# What the loss took: the UDP arriving in each namespace, and what was dropped.
for ns in "$NS_SERVER" "$NS_GAME"; do
  read -r arrived dropped < <(ip netns exec "$ns" nft list table inet quorrel_loss |
    sed -nE 's/.*counter packets ([0-9]+) .*/\1/p' | tr '\n' ' ')
  side=server; [ "$ns" = "$NS_GAME" ] && side=game
  share=$(awk -v a="${arrived:-0}" -v d="${dropped:-0}" 'BEGIN { printf "%.1f", a ? 100 * d / a : 0 }')
  check "the $side's side lost about $WIRE_LOSS % of what arrived ($dropped of $arrived, $share %)" \
    awk -v s="$share" -v p="$WIRE_LOSS" -v a="${arrived:-0}" 'BEGIN { exit !(a >= 500 && s >= p / 2 && s <= 2 * p) }'
done

# The others as BRAVO drew them: the bots, and ALPHA, whose inputs cross
# the path to the server before its places cross it back.
[ -n "${QUORREL_MOTION_TRACE:-}" ] && cp "$(out BRAVO)" "$QUORREL_MOTION_TRACE"
check "the bots walk smoothly on BRAVO's screen" python3 "$SUPPORT/trace_motion.py" "$(out BRAVO)" --judge 1,2 \
  --stood-at-most "$STOOD" --largest-at-most "$LARGEST_BOTS" --walking-at-least 20 --worst 3
check "and so does ALPHA" python3 "$SUPPORT/trace_motion.py" "$(out BRAVO)" --judge "${alpha:-0}" \
  --stood-at-most "$STOOD" --largest-at-most "$LARGEST_ALPHA" --walking-at-least 20
finish
