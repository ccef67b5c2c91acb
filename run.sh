#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quorrel. Arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")"
bash tools/deps.sh run
dir=$(bash tools/build.sh | tail -n 1)

if [ -n "${DISPLAY:-}" ]; then
  exec "./$dir/quorrel" "$@"
fi

# No display: show that the game runs, under a virtual X server, with a screenshot.
echo "No display found (DISPLAY is unset): running Quorrel for a few seconds under a virtual X server, playing itself."
shot="$PWD/$dir/quorrel-screenshot.png"
export QUORREL_SCREENSHOT="$shot"
# START pressed by itself and the autopilot playing, then about five seconds of
# frames; the game then ends by itself, as a closed window would.
QUORREL_START=1 QUORREL_AUTOPILOT=1 QUORREL_FRAMES=300 xvfb-run -a -s "-screen 0 1280x720x24 -noreset" bash -c '
  "$0" "$@" > "$QUORREL_SCREENSHOT.log" 2>&1 & pid=$!
  sleep 3
  import -window root -crop 1010x510+0+0 "$QUORREL_SCREENSHOT"
  wait "$pid"
' "./$dir/quorrel" "$@"
echo "The game ran and ended cleanly; its output is in $shot.log"
echo "Screenshot of the running game saved to: $shot"
