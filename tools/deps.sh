#!/usr/bin/env bash
# Installs the Debian 12 packages Quorrel needs that are not there yet.
# Usage: tools/deps.sh [run|test]   (test adds the test and benchmark tools)
set -euo pipefail

packages=(cmake g++ make pkg-config libsfml-dev libx11-dev libopenal-dev libbullet-dev libglew-dev libglm-dev libglu1-mesa-dev
          libgl1-mesa-dri xvfb xauth imagemagick x11-utils procps)
if [ "${1:-run}" = test ]; then
  packages+=(googletest libgtest-dev libbenchmark-dev xdotool
               desktop-file-utils appstream lintian dpkg-dev file binutils)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Please run as root or install sudo: missing ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
