#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian 12 packages Quorrel needs that are not there yet.
# Usage: tools/deps.sh [run|package|test]
#   run: build and play; package: and make the Debian packages; test: and
#   run every test and benchmark.
# Says nothing when every package is there; otherwise names what it installs
# and lets apt show its progress (waiting up to 5 minutes for another apt
# run to finish).
set -euo pipefail

# xvfb, xauth, imagemagick and xdotool: run.sh without a display runs the game
# under a virtual X server, finds its window and takes its picture.
# libsodium-dev: the keys, signatures and sealing of the race's datagrams.
# dpkg-dev: dpkg-buildflags gives the build Debian's hardening flags.
# zlib1g-dev: screenshots are encoded in memory, so that a failed write is seen.
# libsqlite3-dev, libpq-dev: where the server keeps its records (SQLite, or
# PostgreSQL through libpq).
packages=(cmake g++ make pkg-config libsodium-dev libsfml-dev libx11-dev libopenal-dev libbullet-dev libglew-dev libglm-dev libglu1-mesa-dev
          zlib1g-dev libsqlite3-dev libpq-dev libgl1-mesa-dri xvfb xauth imagemagick x11-utils xdotool procps dpkg-dev)
case "${1:-run}" in
  run) ;;
  # cpack's package: file finds the programs, dpkg-shlibdeps (dpkg-dev) their Depends.
  package) packages+=(file binutils) ;;
  # The desktop entry, metadata and package checks: validators, lintian, the
  # unit's verification; python3: the docs' link checker. vde2 (vde_switch,
  # wirefilter), nftables and iproute2: the race across a delayed, lossy
  # path between network namespaces (tests/e2e/race_lossy_path_test.sh);
  # conntrack: the NAT that forgets its mappings mid-race
  # (tests/e2e/race_nat_test.sh). postgresql: a records server on a
  # PostgreSQL the test starts itself
  # (tests/race/records/records_postgres_test.sh).
  test) packages+=(googletest libgtest-dev libbenchmark-dev
                   desktop-file-utils appstream lintian file binutils systemd python3
                   vde2 nftables iproute2 conntrack postgresql) ;;
  *) echo "usage: tools/deps.sh [run|package|test]" >&2; exit 2 ;;
esac

# One query for them all (one per package takes seconds on a busy machine);
# a package dpkg has never heard of is simply not in its answer.
declare -A installed=()
while IFS=' ' read -r name state; do
  [ "$state" = ii ] && installed[${name%%:*}]=1
done < <(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Missing packages: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Please run as root or install sudo: missing ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
  echo "Installing them with sudo (it may ask for your password)."
fi
export DEBIAN_FRONTEND=noninteractive
echo "Updating the package lists ..."
"${sudo[@]}" apt-get update -q
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get install -y -q --no-install-recommends -o DPkg::Lock::Timeout=300 "${missing[@]}"
echo "Installed: ${missing[*]}"
