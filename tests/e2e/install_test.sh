#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# `cmake --install` into a fresh prefix gives a desktop a valid entry, AppStream
# metadata and the icon in every size; the installed game answers --help and
# --version without a display, shows its icon, and plays from any folder.
source "$(dirname "$0")/lib.sh"

build_dir=$(dirname "$QUORREL")
prefix="$WORK/prefix"
if ! cmake --install "$build_dir" --prefix "$prefix" >"$WORK/install.log" 2>&1; then
  cat "$WORK/install.log"; fail "cmake --install"; finish
fi

# The desktop's side of the install.
desktop="$prefix/share/applications/quorrel.desktop"
metainfo=$(ls "$prefix"/share/metainfo/*.metainfo.xml 2>/dev/null | head -n 1)
check "a desktop entry is installed" test -f "$desktop"
check "AppStream metadata is installed" test -n "$metainfo"
check "desktop-file-validate accepts the entry" desktop-file-validate "$desktop"
# --no-net: the check must not depend on a network the build machine may lack.
check "appstreamcli validate accepts the metadata" appstreamcli validate --no-net "$metainfo"
# The tree as a whole: the metadata's launchable names the installed entry.
check "appstreamcli validate-tree accepts the install" appstreamcli validate-tree --no-net "$prefix"
for key in Exec=quorrel Icon=quorrel Type=Application Terminal=false; do
  check "the entry has $key" grep -qx "$key" "$desktop"
done
for size in 16 32 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/quorrel.png"
  check "the ${size} px icon is a ${size} x ${size} PNG" \
    test "$(identify -format '%m %w %h' "$icon" 2>/dev/null)" = "PNG $size $size"
done
check "the icon theme's copies are not in the game's data too" \
  test -z "$(find "$prefix/share/games/quorrel/icons" -name quorrel.png ! -path '*/64x64/*')"

# The installed game, found on the PATH and started from a folder of its own.
mkdir "$WORK/elsewhere"
run_installed() {  # run_installed OUT [ENV=VALUE...] -- [args...]
  local out=$1; shift
  local vars=()
  while [ "$1" != -- ]; do vars+=("$1"); shift; done; shift
  (cd "$WORK/elsewhere" && export PATH="$prefix/games:$PATH" &&
     exec env "${vars[@]}" timeout 300 "${RUN[@]}" quorrel "$@") >"$out" 2>"$out.err"
}

# --help and --version need no display: a package manager or a shell may ask anywhere.
run_installed "$WORK/version.out" DISPLAY= -- --version
check "--version exits 0 without a display (got $?)" test $? = 0
version=$(sed -n 's/^project(Quorrel VERSION \([0-9.]*\).*/\1/p' "$SRC/CMakeLists.txt")
check "--version says 'quorrel $version' first" test "$(head -n 1 "$WORK/version.out")" = "quorrel $version"
check "--version names the build" grep -qE "^build quorrel-$version " "$WORK/version.out"
check "the metadata's newest release is $version" \
  grep -qE "<release version=\"$version\"" "$metainfo"

run_installed "$WORK/help.out" DISPLAY= -- --help
check "--help exits 0 without a display (got $?)" test $? = 0
check "--help starts with the usage" grep -q '^Usage: quorrel' "$WORK/help.out"
# Every variable the game reads is listed, so that none is only known to its source.
for var in $(grep -rhoE 'getenv\("QUORREL_[A-Z_]+' "$SRC"/app/main.cpp "$SRC"/core "$SRC"/gui "$SRC"/game \
               | sed 's/getenv("//' | sort -u); do
  check "--help lists $var" grep -qE "^ +$var=" "$WORK/help.out"
done

# Another single argument, or --help among others, is still the game's: it
# opens its window (QUORREL_FRAMES ends it) instead of printing the usage.
for args in "--helps" "--help --version"; do
  # shellcheck disable=SC2086
  run_installed "$WORK/notinfo.out" QUORREL_FRAMES=3 -- $args
  status=$?
  check "'$args' starts the game (status $status)" test "$status" = 0
  check "'$args' prints no usage" bash -c "! grep -q '^Usage' '$WORK/notinfo.out'"
  check "'$args' runs frames" grep -qE '^frames 3 ' "$WORK/notinfo.out"
done

# START pressed by itself: the installed data builds and shows a level.
run_installed "$WORK/level.out" QUORREL_START=1 QUORREL_FRAMES=40 QUORREL_SEED=7 --
status=$?
check "the installed game plays from another folder (status $status)" test "$status" = 0
check "it shows a level" grep -qE '^frames 40 .* level [0-9.]+ ms$' "$WORK/level.out"
check "it builds the level of seed 7" grep -qx 'level seed 7' "$WORK/level.out"
check "no window icon complaint" bash -c "! grep -qi icon '$WORK/level.out.err'"
check "it leaves the folder empty" test -z "$(ls -A "$WORK/elsewhere")"

# The window carries the icon the window manager shows.
QUORREL="$prefix/games/quorrel"
SRC="$WORK/elsewhere"
open_game "$WORK/window.out"
check "the window has a 64 x 64 icon" bash -c "xprop -id '$win' _NET_WM_ICON | grep -q 'Icon (64 x 64)'"
"$X11_CLOSE" "$win"
wait_exit

# Without its icon the game still plays, and says so once.
rm "$prefix/share/games/quorrel/icons/hicolor/64x64/apps/quorrel.png"
run_installed "$WORK/noicon.out" QUORREL_FRAMES=3 --
status=$?
check "no icon: the game still runs (status $status)" test "$status" = 0
check "no icon: one line says so" test "$(grep -ci icon "$WORK/noicon.out.err")" = 1
check "no icon: on standard output nothing of it" bash -c "! grep -qi icon '$WORK/noicon.out'"
finish
