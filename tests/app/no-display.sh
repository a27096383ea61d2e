#!/usr/bin/env bash
# Without a display the game says so in one line and stops at once with a
# non-zero status, instead of running a window nobody sees.
# Usage: no-display.sh TARNWELL
set -uo pipefail
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 5 "$1" 2>&1)
rc=$?
echo "$out"
[ "$rc" -ne 0 ] && [ "$rc" -ne 124 ] && [ "$out" = "no display: set DISPLAY, or use tools/drive for headless runs" ]
