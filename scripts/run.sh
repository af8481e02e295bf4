#!/usr/bin/env bash
# Starts the calculator from the folder that holds its pictures.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
window="$build/window/kestrel"
if [ ! -x "$window" ]; then
  echo "The window was not built (KESTREL_WINDOW=OFF); the command line is $build/cli/kestrel-eirp." >&2
  exec "$build/cli/kestrel-eirp" --help
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
  cat >&2 <<MSG
There is no display to open the calculator on (neither DISPLAY nor WAYLAND_DISPLAY is set).
To run it on a virtual display:
  sudo apt-get install xvfb xdotool imagemagick
  Xvfb :99 -screen 0 1280x800x24 &
  DISPLAY=:99 make run
and take a screenshot with:  DISPLAY=:99 import -window root shot.png
The command line works without a display: $build/cli/kestrel-eirp --help
MSG
  exit 1
fi
cd "$build/pictures"
exec "$window"
