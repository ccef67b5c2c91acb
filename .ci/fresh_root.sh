#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# CI stage: a fresh Debian 12 machine plays Quorrel from the README.
#
# Makes a new Debian 12 root with mmdebstrap from this machine's own apt
# sources, clones this repository into it (so only committed files are there),
# and inside it, as a normal user with passwordless sudo and no display, runs
# the README's play command from another folder, then the quick part of its
# test command; then, as root, builds the Debian packages. A second fresh
# root, a player's machine that never built anything, installs them with apt,
# verifies the server's unit as systemd reads it, and starts the installed
# game from a folder holding bogus data files, which it must not read.
#
# Runs as root. QUORREL_KEEP_ROOT=1 (or --keep) keeps the made root for a look
# afterwards; otherwise it is deleted, whatever happened. Logs of the long
# phases go to files beside the root; their ends are shown on a failure.
set -euo pipefail

keep=${QUORREL_KEEP_ROOT:-0}
for arg in "$@"; do
  case $arg in
    --keep) keep=1 ;;
    *) echo "usage: $0 [--keep]   (or QUORREL_KEEP_ROOT=1)" >&2; exit 2 ;;
  esac
done

repo=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
start_all=$SECONDS
phase_start=$SECONDS
phase="root made"
work=
root=
logs=

say() { echo "fresh_root: $*"; }

# One line of reason last, so it is what a CI summary shows; the end of the log
# that explains it above it.
fail() {
  local reason=$1 log
  shift
  for log in "$@"; do
    [ -s "$log" ] || continue
    echo "---- last lines of $(basename "$log") ----" >&2
    tail -n 40 "$log" >&2
  done
  echo "fresh_root: FAILED in $phase after $((SECONDS - phase_start)) s ($((SECONDS - start_all)) s in all): $reason" >&2
  exit 1
}

# phase_done NEXT-PHASE [DETAIL]: the time of the phase that ended, and the next one begun.
phase_done() {
  printf 'fresh_root: %-14s %4d s   %s\n' "$phase" $((SECONDS - phase_start)) "${2:-}"
  phase=$1
  phase_start=$SECONDS
}

say "making a fresh Debian 12 root, cloning this repository into it and, there,"
say "running ./run.sh and ./test.sh -L unit as a user with sudo (no display), then"
say "building the Debian packages, installing them on a second fresh root and"
say "starting the installed game."
[ "$(id -u)" -eq 0 ] || fail "must run as root (it makes and enters a chroot)"

# The processes still running inside the root (a stuck X server, say): they
# would keep it busy. Only ever ones this script started, since the root is its own.
root_processes() {
  local p link
  for p in /proc/[0-9]*; do
    link=$(readlink "$p/root" 2>/dev/null) || continue
    case $link in "$work"/*) echo "${p#/proc/}" ;; esac
  done
}

cleanup() {
  local status=$? pids
  [ -n "$root" ] || return 0
  pids=$(root_processes)
  # shellcheck disable=SC2086  # one pid a word
  [ -z "$pids" ] || kill -KILL $pids 2>/dev/null || true
  # Every mount into the root is made in a private mount namespace that ends
  # with its phase, so none should be left here; deleting a tree with the
  # host's /dev bound into it would delete the host's devices.
  if findmnt -rn -o TARGET | grep -qF "$work/"; then
    echo "fresh_root: something is still mounted under $work: not deleting it" >&2
    exit 1
  fi
  if [ "$keep" = 1 ]; then
    echo "fresh_root: kept the roots in $work and the logs in $logs"
  else
    rm -rf --one-file-system "$work"
  fi
  exit "$status"
}
# bounded SECONDS COMMAND...: COMMAND, ended after SECONDS (timeout signals
# its whole process group, so what it started, an X server or apt, ends too).
# Run in the background and waited for, as bash runs a trap only once its
# foreground command is over: a signal to this script then ends the phase
# at once instead of after it.
child=
bounded() {
  local seconds=$1 status=0
  shift
  timeout --kill-after=30 "$seconds" "$@" &
  child=$!
  wait "$child" || status=$?
  child=
  return "$status"
}
stop() {
  echo "fresh_root: FAILED: interrupted" >&2
  [ -z "$child" ] || { kill -TERM "$child" 2>/dev/null; wait "$child"; } || true
  exit "$1"
}
trap cleanup EXIT
trap 'stop 130' INT
trap 'stop 143' TERM

# The root is big (a compiler, Mesa, ImageMagick and a build): outside the
# repository, where nothing takes it for sources.
work=$(mktemp -d "${TMPDIR:-/tmp}/quorrel-fresh-root.XXXXXX")
root=$work/root
logs=$work/logs
mkdir -p "$logs"
free_kib=$(df -Pk "$work" | awk 'NR == 2 { print $4 }')
[ "$free_kib" -ge $((4 * 1024 * 1024)) ] || fail "less than 4 GiB free under $work"

# ---------------------------------------------------------------- the root

if ! command -v mmdebstrap >/dev/null; then
  say "installing mmdebstrap ..."
  export DEBIAN_FRONTEND=noninteractive
  # The package lists may be missing or old on a new machine: updated only if needed.
  install=(apt-get install -y -q --no-install-recommends -o DPkg::Lock::Timeout=300 mmdebstrap)
  bounded 600 "${install[@]}" </dev/null >"$logs/mmdebstrap-install.log" 2>&1 ||
    { bounded 300 apt-get update -q && bounded 600 "${install[@]}"; } </dev/null \
      >>"$logs/mmdebstrap-install.log" 2>&1 ||
    fail "could not install mmdebstrap" "$logs/mmdebstrap-install.log"
fi

# The archive as this machine reaches it: its own sources files, pasted into
# the root by mmdebstrap, so that no mirror is named here.
sources=()
if grep -Eqv '^[[:space:]]*(#|$)' /etc/apt/sources.list 2>/dev/null; then
  sources+=(/etc/apt/sources.list)
fi
for f in /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] && sources+=("$f")
done
[ ${#sources[@]} -gt 0 ] || fail "this machine has no apt sources to make the root from"

# This machine's own apt settings on fetching (ones no package installed): a
# mirror serving a dated snapshot needs Check-Valid-Until off, a proxy would be
# here, and the lean ones (no translations, compressed indexes, no AppStream
# metadata) keep the root's package lists small. mmdebstrap uses them while
# bootstrapping and keeps them in the root's /etc/apt/apt.conf.d/99mmdebstrap.
aptopts=('--aptopt=APT::Install-Recommends "false"')
for f in /etc/apt/apt.conf.d/*; do
  [ -f "$f" ] || continue
  dpkg-query -S "$f" >/dev/null 2>&1 && continue
  grep -q 'Acquire' "$f" && aptopts+=("--aptopt=$f")
done

# make_root DIR LOG [PACKAGE...]: a fresh Debian 12 there, with sudo and the
# packages named. mmdebstrap mounts /proc, /sys and /dev into the root while
# it works; in a mount namespace of its own those mounts go with it, even if
# it is killed.
make_root() {
  local dir=$1 log=$2 include=sudo key
  shift 2
  for key in "$@"; do include+=",$key"; done
  if ! bounded 600 unshare --mount --propagation private -- \
       mmdebstrap --variant=apt --include="$include" "${aptopts[@]}" bookworm "$dir" "${sources[@]}" \
       </dev/null >"$log" 2>&1; then
    fail "mmdebstrap could not make a Debian 12 root" "$log"
  fi
  # A keyring a source is signed by that Debian's keyring package does not
  # bring: the root's apt needs it when run.sh updates the lists.
  while read -r key; do
    if [ -f "$key" ] && [ ! -e "$dir$key" ]; then
      install -D -m 644 "$key" "$dir$key"
    fi
  done < <(sed -En 's/^Signed-By:[[:space:]]*(\/[^[:space:]]+).*/\1/p; s/.*signed-by=(\/[^] ]+).*/\1/p' "${sources[@]}" | sort -u)
  # A Debian machine knows its own name; sudo looks it up at every call.
  cp /etc/hosts "$dir/etc/hosts"
}
make_root "$root" "$logs/mmdebstrap.log"

# in_root SECONDS COMMAND...: a command inside the root, as root, with a clean
# environment, ended after SECONDS. /proc, /sys and /dev are mounted in a
# private mount namespace, so they are gone when the command ends, however it
# ends, and never show on this machine.
in_root() {
  local seconds=$1
  shift
  # shellcheck disable=SC2016  # expanded by the inner shell
  bounded "$seconds" unshare --mount --propagation private -- /bin/bash -c '
    set -e
    r=$1
    shift
    mount -t proc proc "$r/proc"
    mount --rbind /sys "$r/sys"
    mount --rbind /dev "$r/dev"
    exec env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
      HOME=/root USER=root LOGNAME=root DEBIAN_FRONTEND=noninteractive chroot "$r" "$@"' \
    in_root "$root" "$@"
}

# as_player SECONDS COMMAND...: the same as the player, in a login's
# environment, with no DISPLAY.
as_player() {
  local seconds=$1
  shift
  in_root "$seconds" runuser -u player -- env -i HOME=/home/player USER=player LOGNAME=player SHELL=/bin/bash \
    PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games "$@"
}

# add_player: the root's user, with passwordless sudo.
add_player() {
  in_root 60 /bin/bash -c '
    useradd --create-home --shell /bin/bash player
    echo "player ALL=(ALL) NOPASSWD:ALL" >/etc/sudoers.d/player
    chmod 440 /etc/sudoers.d/player' </dev/null >"$logs/user.log" 2>&1 ||
    fail "could not make the user with sudo" "$logs/user.log"
}
add_player

# A clone holds only what was committed. --no-hardlinks: the clone's files are
# given to the player below, and hard links would give this repository's too.
git clone --quiet --no-hardlinks "$repo" "$root/home/player/quorrel" >"$logs/clone.log" 2>&1 ||
  fail "could not clone $repo into the root" "$logs/clone.log"
in_root 60 chown -R player:player /home/player/quorrel </dev/null ||
  fail "could not give the clone to the player"
phase_done run.sh "$(git -C "$repo" rev-parse --short HEAD) in $root"

# ---------------------------------------------------------------- run.sh

# From another folder, as the README's reader may: run.sh must find its own.
if ! as_player 1800 /bin/bash -c 'cd /tmp && ~/quorrel/run.sh' \
     </dev/null >"$logs/run.log" 2>&1; then
  fail "./run.sh failed on the fresh root" "$logs/run.log"
fi
shot=$(sed -n 's/^Screenshot of the running game saved to: //p' "$logs/run.log" | tail -n 1)
[ -n "$shot" ] || fail "./run.sh did not say where it saved the screenshot" "$logs/run.log"
[ -f "$root$shot" ] || fail "./run.sh named a screenshot that is not there: $shot" "$logs/run.log"
[ "$(head -c 8 "$root$shot" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
  fail "the screenshot $shot is not a PNG"
# ImageMagick is in the root by now: run.sh installs it to take the picture.
# %k is the number of distinct colours: one would be a window never drawn into.
info=$(as_player 60 identify -format '%m %w %h %k' "$shot" </dev/null 2>"$logs/identify.log") ||
  fail "identify could not read the screenshot $shot" "$logs/identify.log"
read -r format width height colours <<<"$info"
[ "$format" = PNG ] || fail "the screenshot $shot is $format, not PNG"
[ "$colours" -gt 1 ] || fail "the screenshot $shot is one flat colour"
phase_done "test.sh -L unit" "${width}x$height PNG, $colours colours"

# ---------------------------------------------------------------- test.sh

# The README's test command installs the rest (the test tools) and builds the
# whole suite; its quick part is run here, the whole of it being CI's own.
if ! as_player 2400 /bin/bash -c 'cd /tmp && ~/quorrel/test.sh -L unit' \
     </dev/null >"$logs/test.log" 2>&1; then
  fail "./test.sh -L unit failed on the fresh root" "$logs/test.log"
fi
summary=$(grep -E '^[0-9]+% tests passed' "$logs/test.log" | tail -n 1)
[ -n "$summary" ] || fail "./test.sh -L unit ran no test" "$logs/test.log"
phase_done package "$summary"

# ---------------------------------------------------------------- package

# As root, as a packager would. Standard output: the .deb files made, one a line.
if ! in_root 900 /bin/bash -c 'cd /home/player/quorrel && bash tools/package.sh' </dev/null \
     >"$logs/package.out" 2>"$logs/package.log"; then
  fail "making the Debian package failed" "$logs/package.log" "$logs/package.out"
fi
deb=$(grep -E '(^|/)quorrel_[^/]*\.deb$' "$logs/package.out" | tail -n 1 || true)
server_deb=$(grep -E '(^|/)quorrel-server_[^/]*\.deb$' "$logs/package.out" | tail -n 1 || true)
data_deb=$(grep -E '(^|/)quorrel-data_[^/]*\.deb$' "$logs/package.out" | tail -n 1 || true)
if [ -z "$deb" ] || [ -z "$server_deb" ] || [ -z "$data_deb" ]; then
  fail "the packaging did not name quorrel_*.deb, quorrel-server_*.deb and quorrel-data_*.deb on its standard output" \
    "$logs/package.out" "$logs/package.log"
fi
for f in "$deb" "$server_deb" "$data_deb"; do
  case $f in /*) ;; *) fail "the packaging named $f, not an absolute path" "$logs/package.out" ;; esac
  [ -f "$root$f" ] || fail "the packaging named $f, which is not there" "$logs/package.out"
done
phase_done install+start "$(basename "$deb") $(basename "$server_deb") $(basename "$data_deb")"

# ---------------------------------------------------------------- install and start

# On a second fresh root, as a player's machine that never built anything: the
# packages' Depends alone must bring what the programs load. Only the virtual
# X server the check needs is added.
built=$root
root=$work/player-machine
make_root "$root" "$logs/mmdebstrap-player.log" xvfb xauth
add_player
mkdir -p "$root/tmp/packages"
cp "$built$deb" "$built$server_deb" "$built$data_deb" "$root/tmp/packages/"
deb=/tmp/packages/$(basename "$deb")
server_deb=/tmp/packages/$(basename "$server_deb")
data_deb=/tmp/packages/$(basename "$data_deb")
# As a player would: the lists first (mmdebstrap leaves a root without them).
in_root 600 /bin/bash -c 'apt-get update -q && apt-get install -y -q "$@"' install "$deb" "$server_deb" "$data_deb" \
  </dev/null >"$logs/install.log" 2>&1 ||
  fail "apt-get could not install the packages" "$logs/install.log"
game=$(as_player 60 /bin/bash -c 'command -v quorrel' </dev/null) ||
  fail "the package installed no quorrel command on the player's PATH" "$logs/install.log"
# The server's Depends are enough for it to start, and its unit passes
# systemd's own check against the installed program and manual page (systemd
# itself is no dependency of the package: installed here for the check).
in_root 60 /usr/games/quorrel_server --version </dev/null >"$logs/server.out" 2>&1 ||
  fail "the installed quorrel_server does not start" "$logs/server.out"
# And it races: it finds the level's models (quorrel-data) from the root's
# folder, where no data lies; stopped as systemd stops it, it ends cleanly.
in_root 60 /bin/bash -c 'cd / && timeout --preserve-status -s TERM 3 /usr/games/quorrel_server --port 47651' \
  </dev/null >"$logs/server-run.out" 2>&1 ||
  fail "the installed quorrel_server did not race and end cleanly" "$logs/server-run.out"
grep -q '^Racing on port 47651' "$logs/server-run.out" ||
  fail "the installed quorrel_server did not say it races" "$logs/server-run.out"
in_root 600 apt-get install -y -q systemd man-db </dev/null >"$logs/systemd.log" 2>&1 ||
  fail "apt-get could not install systemd for the unit's check" "$logs/systemd.log"
in_root 60 systemd-analyze verify /lib/systemd/system/quorrel-server.service </dev/null >"$logs/verify.log" 2>&1 ||
  fail "systemd-analyze verify rejects the installed unit" "$logs/verify.log"
[ ! -s "$logs/verify.log" ] || fail "systemd-analyze verify warns about the installed unit" "$logs/verify.log"

# A folder with files of the game's data names that hold no data: the installed
# game must read its own data, wherever it is started from.
as_player 60 /bin/bash -c '
  mkdir -p ~/elsewhere && cd ~/elsewhere &&
  echo "not a font" >Font.txt && echo "not a shader" >Vert.shader' </dev/null ||
  fail "could not make the folder of bogus data files"
set +e
# shellcheck disable=SC2016  # expanded inside the root
as_player 300 \
  /bin/bash -c 'cd ~/elsewhere && exec env QUORREL_START=1 QUORREL_FRAMES=120 QUORREL_SEED=7 \
    xvfb-run -a -s "-screen 0 1280x720x24 -noreset" "$0"' "$game" \
  </dev/null >"$logs/game.out" 2>"$logs/game.log"
status=$?
set -e
[ "$status" -eq 0 ] || fail "the installed $game, started from a folder of bogus data files, ended with status $status" "$logs/game.log" "$logs/game.out"
grep -Eq '^frames 120 .* level [0-9.]+ ms$' "$logs/game.out" ||
  fail "the installed $game did not print its 120 frames' times" "$logs/game.out" "$logs/game.log"
grep -qx 'level seed 7' "$logs/game.out" ||
  fail "the installed $game did not build the level of seed 7" "$logs/game.out" "$logs/game.log"
phase_done "" "$game: $(grep -E '^frames 120 ' "$logs/game.out" | tail -n 1)"

echo "fresh_root: passed in $((SECONDS - start_all)) s"
