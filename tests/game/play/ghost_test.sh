#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The autopilot's win kept as its ghost, and --verify proving it: the file
# replays to its claimed time; with the time, one step's input or the seed
# edited, or from another build, it does not. A ghost that cannot be kept
# fails the playtest, said in one line.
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
time=$(sed -n 's/^time //p' "$ghost")
grep -q "^seed $seed won $time s " <<<"$out" || fail "the ghost claims $time s"
echo "ok: the win kept as $ghost, records.ini untouched"

out=$(play "$1" --verify "$ghost")
status=$?
[ "$out" = "verified: seed $seed won after $time s" ] && [ $status = 0 ] || fail "status $status: $out"
echo "ok: $out"

# Edited copies. One step's input: the fifth step turns the view half round,
# and every turn after it is relative, so the whole run goes elsewhere.
later=$(awk -v t="$time" 'BEGIN { printf "%.1f", t + 0.1 }')
sed "s/^time .*/time $later/" "$ghost" >"$work/time.ghost"
awk 'NR == 11 { $3 = "44610000" } { print }' "$ghost" >"$work/input.ghost"
sed "s/^seed .*/seed $((seed + 1))/" "$ghost" >"$work/seed.ghost"
sed "s/^build .*/build another/" "$ghost" >"$work/build.ghost"
cmp -s "$ghost" "$work/input.ghost" && fail "the step's input was not changed"
out=$(play "$1" --verify "$work/time.ghost" "$work/input.ghost" "$work/seed.ghost" "$work/build.ghost" \
      "$work/none.ghost" "$ghost")
status=$?
echo "$out"
[ $status = 1 ] || fail "status $status with files that do not verify"
[ "$(wc -l <<<"$out")" = 6 ] || fail "not one line a file"
expect() { grep -qF -- "$1" <<<"$out" || fail "no line \"$1\""; }
expect "not verified: $work/time.ghost: the replay won after $time s, the file claims $later s"
expect "not verified: $work/input.ghost: "
expect "not verified: $work/seed.ghost: "
expect "not verified: $work/build.ghost: made by build \"another\", this is build \""
expect "not verified: $work/none.ghost: does not exist"
expect "verified: seed $seed won after $time s"
echo "ok: edited files are not verified"

# A run recorded by release 0.1, before the build took Debian's hardening
# flags, replays the same here: flags that round a float otherwise would
# break every kept ghost. Only its build line is this build's.
this_build=$("$1" --version | sed -n 's/^build //p')
sed "s|^build .*|build $this_build|" "$(dirname "$0")/13-autopilot-0.1.ghost" >"$work/old.ghost"
out=$(play "$1" --verify "$work/old.ghost")
[ "$out" = "verified: seed 13 won after 51.9 s" ] || fail "release 0.1's run of seed 13: $out"
echo "ok: a run recorded by release 0.1 replays to its time"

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
