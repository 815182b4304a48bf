#!/usr/bin/env bash
# Takes a screenshot of the game as a player sees it, in a virtual X display.
#
#   tools/screenshot.sh OUT.png [SECONDS] [AUTOCLICK]
#
#   SECONDS    unscaled game time to run before the picture is taken (default 3)
#   AUTOCLICK  steps on the way, ';'-separated, each optionally "@seconds" (else one second after the
#              step before): a button's object path ("Canvas/Menu/Level 1"), "scene:NAME" (or a bare
#              scene name such as "GamePlay") to load a scene, "tap:X,Y" for a mouse click at window
#              pixels, "key:NAME" for a key tap ("Escape", "Space")
#
#   tools/screenshot.sh /tmp/race.png 14 "Canvas/Menu/Level 1@1"
#   tools/screenshot.sh /tmp/pause.png 8 "GamePlay@0.5;Canvas/GamePlay UI/Pause Button@7"
#
# Environment: ZV_BIN (default ./build/release/zorvanta); ZV_DATA_DIR_FOR_SHOT (saves; default a fresh
# temporary directory, removed afterwards); ZV_SIZE (window and screen, default 1280x720);
# ZV_RENDER_CHECK=1 (the painter's test scene instead of the game); ZV_AUTOPILOT=1 (the player's car
# drives itself, to reach the win panel).
# Needs xvfb-run (Debian: xvfb, xauth) and Mesa's software GL (libgl1-mesa-dri).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ $# -lt 1 ] || [ "$1" = "-h" ] || [ "$1" = "--help" ]; then
  sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
out=$1
seconds=${2:-3}
clicks=${3:-}
bin=${ZV_BIN:-$root/build/release/zorvanta}
size=${ZV_SIZE:-1280x720}
[ -x "$bin" ] || { echo "screenshot: no game binary at $bin (build it: ./dev build)" >&2; exit 1; }
command -v xvfb-run >/dev/null || { echo "screenshot: xvfb-run is missing (Debian package xvfb)" >&2; exit 1; }

case "$out" in /*) ;; *) out="$PWD/$out" ;; esac
data=${ZV_DATA_DIR_FOR_SHOT:-}
cleanup=""
if [ -z "$data" ]; then
  data=$(mktemp -d "${TMPDIR:-/tmp}/zv-shot.XXXXXX")
  cleanup=$data
fi
trap '[ -n "$cleanup" ] && rm -rf "$cleanup"' EXIT

# A generous wall-clock limit: software rendering is slow, but a hung game must not hang the script.
limit=$(awk -v s="$seconds" 'BEGIN { printf "%d", 60 + s * 20 }')
# SDL's silent audio driver: the mixer still runs on its own thread, without ALSA's complaints.
SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} ZV_WINDOW_SIZE="$size" \
ZV_SCREENSHOT="$out" ZV_SCREENSHOT_AFTER="$seconds" ZV_AUTOCLICK="$clicks" \
  timeout "$limit" xvfb-run -a -s "-screen 0 ${size}x24" "$bin" --data-dir "$data"
echo "screenshot: $out"
