#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, and starts Quorrel. Arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")"
bash tools/deps.sh run
dir=$(bash tools/build.sh play)

if [ -n "${DISPLAY:-}" ]; then
  exec "./$dir/quorrel" "$@"
fi

# No display: show that the game runs, under a virtual X server, with a screenshot.
echo "No display found (DISPLAY is unset): running Quorrel for a few seconds under a virtual X server, playing itself."
shot="$PWD/$dir/quorrel-screenshot.png"
# START pressed by itself and the autopilot playing; the picture after two
# seconds of play, and the game ends by itself after about five seconds of
# frames, as a closed window would.
if ! QUORREL_START=1 QUORREL_AUTOPILOT=1 QUORREL_FRAMES=300 \
     bash tools/headless_run.sh "./$dir/quorrel" "$shot" 2 "$@"; then
  echo "The headless run failed; the game's output is in $shot.log" >&2
  exit 1
fi
echo "The game ran and ended cleanly; its output is in $shot.log"
echo "Screenshot of the running game saved to: $shot"
