#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Two games behind a NAT race through a server they found on a list. Three
# network namespaces joined by veth pairs: a public one with quorrel_list
# and quorrel_server --list (every round of one seed), a router that
# masquerades its LAN side behind its public address (nftables, fully
# random ports: a new mapping gets a new port), and the LAN, where both
# games run, at one address: the server sees them at the router's address,
# told apart by their sessions alone. Each game is told the list
# (QUORREL_LIST) and nothing else: by keys alone it opens SERVERS, shows the
# listed row, and Enter joins it with the fingerprint the list gave, which
# its known_hosts then holds as the server printed it. ALPHA plays itself,
# BRAVO stands. Mid-round the router forgets its mappings (conntrack -D), so
# the games' next datagrams come from new ports: nobody is said to leave,
# nobody gets another number, nobody lags out, and the race goes on to
# ALPHA's win as the server judged it, with the same seed and the same
# board everywhere (BRAVO leaves the level after the win, which ends the
# round at once). The server's namespace records where every race datagram
# came from (an nftables set): the router's address, at two ports, then at
# two new ones. It takes about as long as the climb: some 40 s.
# Where namespaces, veth pairs or nftables are not permitted it says why and
# ends with status 77 (skipped); it takes everything it made down again on
# any exit.
source "$(dirname "$0")/lib.sh"

# Not under the sanitizers, for the reason in race_bots_test.sh.
[ "${QUORREL_SANITIZE:-0}" = 1 ] && skip "under the sanitizers (see race_bots_test.sh)"

for tool in ip nft conntrack sysctl python3; do
  command -v "$tool" >/dev/null || { fail "$tool is installed (tools/deps.sh test)"; finish; }
done

SERVER="$(dirname "$QUORREL")/quorrel_server"
LIST="$(dirname "$QUORREL")/quorrel_list"
NAMES=(ALPHA BRAVO)  # ALPHA plays itself, BRAVO stands
declare -A PID WIN NUMBER GPORT BEFORE
SERVER_PID=
NS_PUBLIC=quorrel-public-$$
NS_ROUTER=quorrel-router-$$
NS_LAN=quorrel-lan-$$
PUBLIC_IP=10.214.0.2  # the list's and the server's
ROUTER_WAN=10.214.0.1 # the router's public address, which every game is seen at
ROUTER_LAN=10.215.0.1
LAN_IP=10.215.0.2     # both games'
# A level the autopilot climbs quickly: 35.3 s from the level's start
# (quorrel_playtest 9685), where seeds 1 to 200 take 50 to 95 s; the race is
# as long as the climb.
SEED=9685
FOCUS=255,216,25
LISTED=85,127,170  # a listed row's frame (docs: blue, not the network's green)
trap take_down_net EXIT

net_namespace "$NS_PUBLIC"
net_namespace "$NS_ROUTER"
net_namespace "$NS_LAN"
# The router's WAN side to the public namespace, its LAN side to the games'.
ip link add qwan0 netns "$NS_ROUTER" type veth peer name qwan1 netns "$NS_PUBLIC" 2> "$WORK/veth.err" &&
  ip link add qlan0 netns "$NS_ROUTER" type veth peer name qlan1 netns "$NS_LAN" 2>> "$WORK/veth.err" ||
  skip "cannot make a veth pair: $(cat "$WORK/veth.err")"
ip -n "$NS_ROUTER" addr add "$ROUTER_WAN/24" dev qwan0 && ip -n "$NS_ROUTER" link set qwan0 up &&
  ip -n "$NS_PUBLIC" addr add "$PUBLIC_IP/24" dev qwan1 && ip -n "$NS_PUBLIC" link set qwan1 up &&
  ip -n "$NS_ROUTER" addr add "$ROUTER_LAN/24" dev qlan0 && ip -n "$NS_ROUTER" link set qlan0 up &&
  ip -n "$NS_LAN" addr add "$LAN_IP/24" dev qlan1 && ip -n "$NS_LAN" link set qlan1 up &&
  ip -n "$NS_LAN" route add default via "$ROUTER_LAN" &&
  ip netns exec "$NS_ROUTER" sysctl -qw net.ipv4.ip_forward=1 ||
  { fail "the networks' addresses and routes are set"; finish; }
# The public namespace has no route to the LAN: only the router's mappings
# bring anything back.
ip netns exec "$NS_ROUTER" nft -f - > "$WORK/nft.err" 2>&1 <<EOF || skip "cannot load nftables rules: $(cat "$WORK/nft.err")"
table ip quorrel_nat {
  chain postrouting {
    type nat hook postrouting priority srcnat; policy accept;
    oifname "qwan0" masquerade fully-random
  }
}
EOF

sport=$((30000 + RANDOM % 20000))  # clear of 25565-25580, where games look on the network
lport=$((sport + 1))
# Where the server's race datagrams (a first byte below the finding
# protocol's 0xF0) come from, as the server's namespace sees them.
ip netns exec "$NS_PUBLIC" nft -f - > "$WORK/nft.err" 2>&1 <<EOF || skip "cannot load nftables rules: $(cat "$WORK/nft.err")"
table ip quorrel_seen {
  set race {
    type ipv4_addr . inet_service
    flags dynamic
  }
  chain input {
    type filter hook input priority 0; policy accept;
    udp dport $sport @th,64,8 < 0xf0 add @race { ip saddr . udp sport }
  }
}
EOF
# race_senders: ADDRESS:PORT a line, each that sent the server a race datagram.
race_senders() {
  ip netns exec "$NS_PUBLIC" nft list set ip quorrel_seen race |
    grep -oE '[0-9]+(\.[0-9]+){3} \. [0-9]+' | sed 's/ \. /:/' | sort
}
# public_port PORT: the router's port for the game's race port PORT towards the server.
public_port() {
  ip netns exec "$NS_ROUTER" conntrack -L -p udp --orig-src "$LAN_IP" --sport "$1" --orig-dst "$PUBLIC_IP" \
    --dport "$sport" 2>/dev/null | sed -nE 's/.* dport=([0-9]+) .*/\1/p' | head -n 1
}

ip netns exec "$NS_PUBLIC" "$LIST" --port "$lport" > "$(out list)" 2>&1 &
HELPERS+=($!)
GAME_PID=$!
wait_for_line "$(out list)" "^Listing on port $lport\$" || { fail "the list runs"; finish; }
serve_race env QUORREL_SEED=$SEED ip netns exec "$NS_PUBLIC" "$SERVER" --port "$sport" --state "$WORK/state" \
  --name "NAT RACE" --list "$PUBLIC_IP:$lport"
SERVER_PID=$GAME_PID
check "the server races on its port ($port)" test "$port" = "$sport"
key=$(sed -nE 's/^Made the key ([A-Z2-7-]+) .*/\1/p' "$(out server)")
check "the server made its key (${key:-none})" test -n "$key"
wait_in server "^Listed by $PUBLIC_IP:$lport\$" || fail "the list lists the server"
# The list as a game behind the router gets it: the server's public address and key.
ip netns exec "$NS_LAN" "$LIST" --show "$PUBLIC_IP:$lport" > "$WORK/show.out" 2>&1
check "the list answers through the router: $(head -n 1 "$WORK/show.out")" \
  grep -qE "^$PUBLIC_IP:$sport 0/32 WAITING [0-9]+ ms \"NAT RACE\" $key\$" "$WORK/show.out"

# Both games know the list and nothing else: no port, no host, no START.
export QUORREL_LIST=$PUBLIC_IP:$lport
open_racer BRAVO "" XDG_DATA_HOME="$WORK/data-BRAVO" ip netns exec "$NS_LAN"
xdotool windowmove "${WIN[BRAVO]}" 10 520
open_racer ALPHA "" XDG_DATA_HOME="$WORK/data-ALPHA" QUORREL_AUTOPILOT=1 QUORREL_TRACE=1 ip netns exec "$NS_LAN"

# join_listed NAME: on that game's title, Up from START wraps to RECORDS,
# the last, and Up again to SERVERS; Enter opens it; the listed server's
# row, the only one, takes the focus; Enter joins it. Sets NUMBER[NAME].
join_listed() {
  local n=$1 w=${WIN[$1]} shot=$WORK/$1
  wait_title "$w" "$shot-title.png" || fail "$n shows the title"
  xdotool windowfocus --sync "$w" 2>/dev/null
  xdotool key Up
  settle "$w" "$shot-title.png" 246 337 $FOCUS 3 || fail "Up on $n's title wraps to RECORDS"
  xdotool key Up
  settle "$w" "$shot-title.png" 246 287 $FOCUS 3 || fail "and Up again goes to SERVERS"
  xdotool key Return
  settle "$w" "$shot-servers.png" 300 427 85,85,0 1 200 94 $LISTED 2 196 94 $FOCUS 3 ||
    fail "$n's SERVERS screen shows the listed server's row, with the focus"
  check "and only that row" looks "$shot-servers.png" 200 124 0,0,0 0
  xdotool key Return
  wait_in server "^player [0-9]+ \\($n\\) joined\$" || fail "Enter on the row joins $n to the server"
  NUMBER[$n]=$(sed -nE "s/^player ([0-9]+) \\($n\\) joined\$/\\1/p" "$(out server)" | head -n 1)
  wait_in "$n" '^Racing on port [0-9]+$' || fail "$n races"
}
# BRAVO first: ALPHA keeps the focus from its join on (the autopilot walks
# only in a window with the focus).
join_listed BRAVO
join_listed ALPHA

# Each game's mapping, as the router made it and the server saw it.
for n in "${NAMES[@]}"; do
  gport=$(sed -n 's/^Racing on port //p' "$(out "$n")" | head -n 1)
  GPORT[$n]=$gport
  BEFORE[$n]=$(public_port "$gport")
  check "the router maps $n's port $gport to ${BEFORE[$n]:-none}" test -n "${BEFORE[$n]}"
done
check "the two games are two ports of one address (${BEFORE[ALPHA]}, ${BEFORE[BRAVO]})" \
  test "${BEFORE[ALPHA]}" != "${BEFORE[BRAVO]}"
seen=$(race_senders | tr '\n' ' ')
check "the server saw the race from the router's address alone, at those ports ($seen)" \
  test "$seen" = "$(printf '%s\n' "$ROUTER_WAN:${BEFORE[ALPHA]}" "$ROUTER_WAN:${BEFORE[BRAVO]}" | sort | tr '\n' ' ')"

# Mid-round, ten seconds into ALPHA's level (its GO came after three): the
# router forgets every mapping.
wait_count ALPHA '^eye ' 10 || fail "ALPHA plays its level"
check "the race is under way, not won yet" sh -c "! grep -q ' won after ' $(out server)"
forgot=$(ip netns exec "$NS_ROUTER" conntrack -D -p udp 2>&1 | sed -nE 's/.* ([0-9]+) flow entries have been deleted\./\1/p')
check "the router forgets its mappings (${forgot:-none})" test "${forgot:-0}" -ge 2
# The next datagrams make new mappings, at new ports, and the server hears them.
declare -A AFTER
for n in "${NAMES[@]}"; do
  moved=no
  for _ in $(seq 1 300); do
    AFTER[$n]=$(public_port "${GPORT[$n]}")
    [ -n "${AFTER[$n]}" ] && [ "${AFTER[$n]}" != "${BEFORE[$n]}" ] &&
      race_senders | grep -qxF "$ROUTER_WAN:${AFTER[$n]}" && { moved=yes; break; }
    sleep 0.1
  done
  check "$n's next datagrams reach the server from a new port, ${AFTER[$n]:-none} (was ${BEFORE[$n]})" \
    test "$moved" = yes
done
seen=$(race_senders | tr '\n' ' ')
check "the server heard the router's address alone, at four ports ($seen)" \
  test "$(race_senders | grep -c "^$ROUTER_WAN:")" = 4 -a "$(race_senders | wc -l)" = 4

judge_win $SEED
# BRAVO leaves the level: everyone in the round has won or left, and it ends.
xdotool windowfocus --sync "${WIN[BRAVO]}" 2>/dev/null
xdotool key Escape
judge_board

for n in "${NAMES[@]}"; do
  check "the server admitted $n once (number ${NUMBER[$n]})" \
    test "$(count_in server "^player [0-9]+ \\($n\\) joined\$")" = 1
done
check "the server's win is ALPHA's number" test "${alpha:-none}" = "${NUMBER[ALPHA]}"
check "nobody left the server" sh -c "! grep -q ') left\$' $(out server)"
for pair in ALPHA:BRAVO BRAVO:ALPHA; do
  n=${pair%%:*} m=${pair##*:}
  check "$n was told of $m once, as number ${NUMBER[$m]}" \
    test "$(count_in "$n" "^player [0-9]+ \\($m\\) joined\$")" = 1 -a \
         "$(count_in "$n" "^player ${NUMBER[$m]} \\($m\\) joined\$")" = 1
  check "and never that $m left" sh -c "! grep -q '($m) left\$' $(out "$n")"
done
# The sessions moved with the mappings: no game greeted the server anew
# (a link whose session was let go does) or found it silent.
for n in "${NAMES[@]}"; do
  check "$n greeted the server once and never lost it" \
    test "$(count_in "$n" "^Connecting to $PUBLIC_IP:$sport\$")" = 1 -a "$(count_in "$n" '^Connection to .* lost')" = 0
done

# The key each game pinned, as the server printed it.
for n in "${NAMES[@]}"; do
  hex=$(sed -n "s/^$PUBLIC_IP:$sport \\([0-9a-f]\\{64\\}\\)\$/\\1/p" "$WORK/data-$n/quorrel/known_hosts" 2>/dev/null)
  pinned=$(python3 -c 'import base64, hashlib, sys
h = base64.b32encode(hashlib.blake2b(bytes.fromhex(sys.argv[1]), digest_size=32).digest()[:10]).decode()
print("-".join(h[i:i + 4] for i in range(0, 16, 4)))' "${hex:-00}" 2>/dev/null)
  check "$n's known_hosts holds the server's key ($pinned)" test -n "$hex" -a "$pinned" = "$key"
done
stop_racers
finish
