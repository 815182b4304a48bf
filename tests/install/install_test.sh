#!/usr/bin/env bash
# Installs the build into a temporary prefix and plays from there, as a packaged game would be played:
# from / with the checkout's content hidden, so nothing of the build or the source tree can stand in.
#
#   tests/install/install_test.sh BUILD_DIR SOURCE_DIR [CMAKE]
#
# Checks the XDG layout (bin/, share/zorvanta/, a desktop entry, an icon, the window module in
# lib/zorvanta/, no tests or benchmarks), that the binary needs no SDL, GL or X library, that a race
# from the installed tree finishes with five standings rows, and that the window opens through the
# installed module (and that the binary says clearly when the module is missing).
set -u
build=${1:?build dir}
src=${2:?source dir}
cmake=${3:-cmake}
build=$(cd "$build" && pwd)
src=$(cd "$src" && pwd)

tmp=$(mktemp -d "${TMPDIR:-/tmp}/zv-install.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/usr
fails=0
fail() { echo "FAIL: $*" >&2; fails=$((fails + 1)); }

if ! "$cmake" --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1; then
  cat "$tmp/install.log" >&2
  echo "FAIL: cmake --install $build --prefix $prefix" >&2
  exit 1
fi

# --- the layout ---
exe=$prefix/bin/zorvanta
[ -x "$exe" ] || fail "no executable bin/zorvanta"
for f in cars.json tracks assets; do
  [ -e "$prefix/share/zorvanta/$f" ] || fail "share/zorvanta/$f is missing"
done
(cd "$src/data" && find . -type f) | while read -r f; do
  cmp -s "$src/data/$f" "$prefix/share/zorvanta/$f" || echo "share/zorvanta/${f#./} differs from data/${f#./}"
done >"$tmp/content.diff"
[ -s "$tmp/content.diff" ] && fail "the installed content is not the checkout's: $(head -n 3 "$tmp/content.diff")"
entry=$prefix/share/applications/zorvanta.desktop
if [ -f "$entry" ]; then
  for line in "Name=Zorvanta" "Exec=zorvanta" "Icon=zorvanta" "Categories=Game;ArcadeGame;"; do
    grep -qxF "$line" "$entry" || fail "zorvanta.desktop has no line $line"
  done
  if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$entry" >"$tmp/validate.log" 2>&1 || fail "desktop-file-validate: $(cat "$tmp/validate.log")"
  fi
else
  fail "no share/applications/zorvanta.desktop"
fi
icons=$(find "$prefix/share/icons/hicolor" -path '*/apps/zorvanta.*' 2>/dev/null)
[ -n "$icons" ] || fail "no icon under share/icons/hicolor/*/apps/"
for icon in $icons; do
  case "$icon" in
    *.svg) grep -q "<svg" "$icon" || fail "$icon is not an SVG picture" ;;
    *.png) [ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "$icon is not a PNG" ;;
  esac
done
strays=$(find "$prefix" -name 'zv_*' -o -name '*test*' -o -name '*bench*')
[ -z "$strays" ] || fail "tests or benchmarks installed: $strays"
module=$prefix/lib/zorvanta/zorvanta-window.so
if [ -f "$build/zorvanta-window.so" ]; then
  [ -f "$module" ] || fail "the build has a window module but lib/zorvanta/zorvanta-window.so is not installed"
fi

# --- no window libraries for the headless commands ---
if command -v ldd >/dev/null 2>&1 && [ -x "$exe" ]; then
  window_libs=$(ldd "$exe" | grep -E 'SDL|epoxy|libGL|libEGL|X11|xcb|wayland|libdrm|gbm|pulse|asound' || true)
  [ -z "$window_libs" ] || fail "bin/zorvanta links window libraries: $(echo $window_libs)"
fi

# --- played from /, with the checkout's content hidden behind an empty folder ---
saves=$tmp/saves
mkdir -p "$tmp/empty" "$saves"
hide=""
for u in "unshare -m" "unshare -rm"; do
  if $u true 2>/dev/null; then hide=$u; break; fi
done
[ -n "$hide" ] || echo "note: no mount namespace here, so the checkout's content stays visible to the game" >&2
from_root() {  # COMMAND...: run from / in a mount namespace where data/ of the checkout is empty
  if [ -n "$hide" ]; then
    (cd / && $hide sh -c 'mount --bind "$1" "$2" && shift 2 && exec "$@"' sh "$tmp/empty" "$src/data" "$@")
  else
    (cd / && "$@")
  fi
}

out=$(from_root "$exe" race --type race --level 1 --car 0 --seed 4 --json --data-dir "$saves" 2>"$tmp/race.err")
rc=$?
outcome=$(printf '%s' "$out" | grep -oE '"outcome":"[a-z]+"' | head -n 1)
rows=$(printf '%s' "$out" | grep -oE '"standings":\[[^]]*\]' | grep -oE '"[0-9]+ \. [^"]*"' | wc -l)
case "$outcome" in
  '"outcome":"won"' | '"outcome":"lost"' | '"outcome":"unfinished"') ;;
  *) fail "the installed game did not race from / (exit $rc, outcome '${outcome}'): $(tail -n 3 "$tmp/race.err")" ;;
esac
[ "$rows" -eq 5 ] || fail "the installed game's race has $rows standings rows, not 5"

# --- the window, through the installed module ---
# SDL's offscreen driver renders without a display (Mesa's software GL): a picture of the boot scene
# proves the module loaded, took the engine from the binary and found the installed content. (DISPLAY
# names no server; it only tells the game that a window may be opened.) In a sanitizer build the leak
# check stays off for this run: D-Bus and Mesa's driver, loaded by SDL, keep allocations past exit.
if [ -f "$module" ]; then
  shot=$tmp/boot.png
  from_root env DISPLAY=:zv-offscreen SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR="$tmp" \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    timeout 100 "$exe" --screenshot "$shot" --after 0.5 --size 320x180 --data-dir "$saves" >"$tmp/shot.log" 2>&1
  rc=$?
  if [ $rc -ne 0 ] || [ "$(head -c 8 "$shot" 2>/dev/null | od -An -tx1 | tr -d ' \n')" != "89504e470d0a1a0a" ]; then
    fail "the installed game did not open its window offscreen (exit $rc): $(grep -v '^\[info\]' "$tmp/shot.log" | tail -n 3)"
  fi
  # Without the module the binary says what is missing, and exits with 2.
  mv "$module" "$tmp/moved.so"
  err=$(cd / && DISPLAY=:zv-no-display "$exe" --data-dir "$saves" 2>&1 >/dev/null)
  rc=$?
  [ $rc -eq 2 ] || fail "without its window module the game exited with $rc, not 2"
  case "$err" in
    *"window module"*"missing"*"$module"*) ;;
    *) fail "without its window module the game said: $err" ;;
  esac
fi

if [ $fails -gt 0 ]; then
  echo "$fails check(s) failed for the install into $prefix" >&2
  exit 1
fi
echo "install: $prefix holds the game, and it races from /"
