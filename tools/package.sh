#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, and makes the Debian packages:
#   build/packages/quorrel_VERSION_ARCH.deb         the game, the playtest, their data
#   build/packages/quorrel-server_VERSION_ARCH.deb  the race server and its systemd unit
#   build/packages/quorrel-data_VERSION_all.deb     the level's models, which both read
# Standard output is the packages' paths, one a line, and nothing else;
# what it is doing goes to standard error. Install with
#   sudo apt-get install ./build/packages/quorrel_*.deb ./build/packages/quorrel-data_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh package >&2
dir=$(bash tools/build.sh play)
out="$PWD/$dir/packages"
rm -rf "$out"
echo "Making the Debian packages in $dir/packages/ ..." >&2
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! cpack -G DEB --config "$dir/CPackConfig.cmake" -B "$out" >"$log" 2>&1; then
  cat "$log" >&2
  echo "cpack failed (above)." >&2
  exit 1
fi
rm -rf "$out/_CPack_Packages"
ls "$out"/*.deb
