#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The autopilot's win kept as its ghost, signed by the player's key as the
# autopilot's, and --verify proving it: the file replays to its claimed time,
# and --verify says what the replay gives and whose run it is. With its track
# moved (or raised, or made to reach a height sooner), its time, one step's
# input or the seed edited, it does not; with who ran it, the player's name
# or the build edited, its signature does not hold. A ghost that cannot be
# kept fails the playtest, said in one line.
# $1 = quorrel_playtest
set -uo pipefail
seed=13  # won by the autopilot in about 52 s of game time
work=$(mktemp -d /tmp/quorrel-ghost-XXXXXX)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/data
mkdir -p "$XDG_DATA_HOME/quorrel"
records=$XDG_DATA_HOME/quorrel/records.ini
printf '3 = 99.9\n' >"$records"
# QUORREL_GAME_PRELOAD (set by test.sh for the sanitizer run) keeps the GL
# driver loaded to the end, so its own leaks stay suppressible.
play() { env ${QUORREL_GAME_PRELOAD:+LD_PRELOAD=$QUORREL_GAME_PRELOAD} "$1" "${@:2}" 2>/dev/null; }
fail() { echo "FAIL: $*"; exit 1; }

err=$("$1" --verify 2>&1 >/dev/null)
[ $? = 2 ] && [ "$(wc -l <<<"$err")" = 1 ] || fail "--verify without a file: $err"
echo "ok: --verify without a file is refused in one line"

out=$(play "$1" --keep-ghosts "$seed")
echo "$out"
grep -q "^seed $seed won " <<<"$out" || fail "the autopilot did not win seed $seed"
ghost=$XDG_DATA_HOME/quorrel/ghosts/$seed-autopilot.ghost
[ -f "$ghost" ] || fail "no $ghost"
[ "$(cat "$records")" = "3 = 99.9" ] || fail "the autopilot's win changed records.ini: $(cat "$records")"
[ ! -e "$XDG_DATA_HOME/quorrel/ghosts/$seed.ghost" ] || fail "the autopilot's win wrote the player's ghost"
[ "$(stat -c %a "$XDG_DATA_HOME/quorrel/player_key")" = 600 ] || fail "no player key for the player alone"
grep -qx "by autopilot" "$ghost" && grep -qx "player AUTOPILOT" "$ghost" && grep -qE '^signature [0-9a-f]{128}$' "$ghost" ||
  fail "the ghost is not signed as the autopilot's: $(sed -n '5,7p' "$ghost")"
time=$(sed -n 's/^time //p' "$ghost")
grep -q "^seed $seed won $time s " <<<"$out" || fail "the ghost claims $time s"
echo "ok: the win kept as $ghost, records.ini untouched"

cp "$ghost" "$work/kept.ghost"
out=$(play "$1" --verify "$ghost")
status=$?
whose="by the autopilot, player AUTOPILOT, key [A-Z2-7]{4}(-[A-Z2-7]{4}){3}, signature holds"
grep -qxE "verified: seed $seed won after $time s; splits( [0-9]+:[0-9]+\.[0-9])+; $whose" <<<"$out" &&
  [ $status = 0 ] || fail "status $status: $out"
grep -q " 60:$time;" <<<"$out" || fail "the split at 60 is not the win's time: $out"
cmp -s "$ghost" "$work/kept.ghost" || fail "--verify changed the file"
echo "ok: $out"

# Edited copies. One step's input: the fifth step turns the view half round,
# and every turn after it is relative, so the whole run goes elsewhere. The
# track's points, the steps left alone: each moved to where point 3i was,
# every height raised by 30, or the five before first reaching 40 raised to
# 40.5 (its split sooner).
later=$(awk -v t="$time" 'BEGIN { printf "%.1f", t + 0.1 }')
sed "s/^time .*/time $later/" "$ghost" >"$work/time.ghost"
awk 'NR == 14 { $3 = "44610000" } { print }' "$ghost" >"$work/input.ghost"
sed "s/^seed .*/seed $((seed + 1))/" "$ghost" >"$work/seed.ghost"
sed "s/^build .*/build another/" "$ghost" >"$work/build.ghost"
sed "s/^by autopilot$/by person/" "$ghost" >"$work/person.ghost"
sed "s/^player .*/player MALLORY/" "$ghost" >"$work/name.ghost"
edit_track() {  # edit_track HOW OUT: the ghost with its track edited
  python3 - "$ghost" "$1" >"$2" <<'EOF'
import struct, sys
lines = open(sys.argv[1]).read().split("\n")
at = next(i for i, l in enumerate(lines) if l.startswith("track ")) + 1
n = int(lines[at - 1].split()[1])
points = [[struct.unpack(">f", bytes.fromhex(w))[0] for w in l.split()] for l in lines[at:at + n]]
if sys.argv[2] == "moved":
    points = [points[min(3 * i, n - 1)] for i in range(n)]
elif sys.argv[2] == "higher":
    points = [[x, y + 30, z, yaw] for x, y, z, yaw in points]
else:
    first = next(i for i, p in enumerate(points) if p[1] >= 40)
    for p in points[first - 5:first]:
        p[1] = 40.5
lines[at:at + n] = [" ".join(struct.pack(">f", v).hex() for v in p) for p in points]
sys.stdout.write("\n".join(lines))
EOF
}
edit_track moved "$work/moved.ghost"
edit_track higher "$work/higher.ghost"
edit_track split "$work/split.ghost"
for f in input moved higher split; do
  cmp -s "$ghost" "$work/$f.ghost" && fail "$f.ghost was not changed"
done
out=$(play "$1" --verify "$work/time.ghost" "$work/input.ghost" "$work/seed.ghost" "$work/build.ghost" \
      "$work/none.ghost" "$work/moved.ghost" "$work/higher.ghost" "$work/split.ghost" "$work/person.ghost" \
      "$work/name.ghost" "$ghost")
status=$?
echo "$out"
[ $status = 1 ] || fail "status $status with files that do not verify"
[ "$(wc -l <<<"$out")" = 11 ] || fail "not one line a file"
expect() { grep -qF -- "$1" <<<"$out" || fail "no line \"$1\""; }
expect "not verified: $work/time.ghost: the replay won after $time s, the file claims $later s"
expect "not verified: $work/input.ghost: "
expect "not verified: $work/seed.ghost: "
expect "not verified: $work/none.ghost: does not exist"
expect "not verified: $work/moved.ghost: its track point 1 is at ("
expect "not verified: $work/higher.ghost: its track point 0 is at ("
expect "not verified: $work/split.ghost: its track point "
# Each replays, but its signature does not hold for what it says now.
for f in build person name; do
  expect "not verified: $work/$f.ghost: its signature does not hold (seed $seed won after $time s; splits "
done
expect "signature does not hold; recorded by build \"another\", not this one)"
expect "by a person, player AUTOPILOT, key "
expect "by the autopilot, player MALLORY, key "
grep -qxE "verified: seed $seed won after $time s; .*, signature holds" <<<"$out" || fail "the kept ghost: $out"
echo "ok: edited files are not verified"

# A run recorded by release 0.1, before the build took Debian's hardening
# flags, replays the same here: flags that round a float otherwise would
# break every kept ghost. Only its build line is this build's. Its format,
# that release's, is unsigned and names nobody.
this_build=$("$1" --version | sed -n 's/^build //p')
sed "s|^build .*|build $this_build|" "$(dirname "$0")/13-autopilot-0.1.ghost" >"$work/old.ghost"
out=$(play "$1" --verify "$work/old.ghost")
old="verified: seed 13 won after 51.9 s; splits 30:23.0 40:32.8 50:42.4 60:51.9; unsigned (format 2): nobody's run"
[ "$out" = "$old" ] || fail "release 0.1's run of seed 13: $out"
# As it was, from another build: the replay here decides.
out=$(play "$1" --verify "$(dirname "$0")/13-autopilot-0.1.ghost")
grep -qF "$old; recorded by build \"quorrel-0.1 " <<<"$out" || fail "release 0.1's run as it was: $out"
echo "ok: a run recorded by release 0.1, unsigned, replays to its time, here too"

# A ghost that cannot be kept is said in one line on standard error, naming
# the file and why, and the status is 1: at a pipe, in a read-only folder, on
# a full disk. The folder and the disk are a small tmpfs mounted in a mount
# namespace of the test's own (as root, or as a user namespace's root);
# where neither can be made, those two are skipped.
keep_into() {  # keep_into DATA [MOUNT_OPTIONS]: the playtest keeping seed 13's ghost under DATA
  local data=$1 opts=${2:-}
  local run=(env XDG_DATA_HOME="$data" ${QUORREL_GAME_PRELOAD:+LD_PRELOAD=$QUORREL_GAME_PRELOAD} "$playtest" --keep-ghosts "$seed")
  if [ -z "$opts" ]; then
    "${run[@]}" >"$work/kept.out" 2>"$work/kept.err"
  else
    mkdir -p "$data"
    "${mount_ns[@]}" sh -c 'mount -t tmpfs -o "$1" tmpfs "$2" && shift 2 && exec "$@"' sh "$opts" "$data" \
      "${run[@]}" >"$work/kept.out" 2>"$work/kept.err"
  fi
}
not_kept() {  # not_kept WHAT STATUS FILE REASON: one line saying so, and status 1
  local status=$2 err
  err=$(cat "$work/kept.err")
  [ "$status" = 1 ] || fail "$1: status $status (stderr: $err)"
  grep -qx "won 1 of 1" "$work/kept.out" || fail "$1: the autopilot did not win: $(cat "$work/kept.out")"
  [ "$(wc -l <<<"$err")" = 1 ] || fail "$1: not one line on standard error: $err"
  grep -qF "\"$3\"" <<<"$err" && grep -qF "$4" <<<"$err" || fail "$1: the line names neither \"$3\" nor \"$4\": $err"
  echo "ok: $1: $err"
}
playtest=$1
mkdir -p "$work/pipe/quorrel/ghosts"
mkfifo "$work/pipe/quorrel/ghosts/$seed-autopilot.ghost"
keep_into "$work/pipe"
not_kept "a pipe where the ghost goes" $? "$work/pipe/quorrel/ghosts/$seed-autopilot.ghost" "is not a regular file"

mount_ns=(unshare -m)
[ "$(id -u)" = 0 ] || mount_ns=(unshare -r -m)
if ! "${mount_ns[@]}" sh -c "mount -t tmpfs -o size=16k tmpfs '$work'" 2>/dev/null; then
  echo "skipped: a read-only folder and a full disk (no mount namespace can be made here)"
  exit 0
fi
keep_into "$work/ro" ro
not_kept "a read-only folder" $? "$work/ro/quorrel/ghosts/$seed-autopilot.ghost" "Read-only file system"
keep_into "$work/full" size=16k
not_kept "a full disk" $? "$work/full/quorrel/ghosts/$seed-autopilot.ghost" "No space left on device"
