#!/usr/bin/env bash
# Builds the browser build's libraries with Emscripten from Debian's source packages:
#   SDL2 (libsdl2), Box2D (box2d) and SQLite (the amalgamation, made from sqlite3's source tree).
# Everything lands in build/web-deps/: sources in src/, the libraries and headers in prefix/.
# A library already in prefix/ is not built again; delete build/web-deps/ to start over.
set -euo pipefail
cd "$(dirname "$0")/.."
DEPS=$PWD/build/web-deps
PREFIX=$DEPS/prefix
JOBS=${ZV_JOBS:-4}
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
mkdir -p "$DEPS/src" "$PREFIX/include" "$PREFIX/lib"

# The finished libraries are kept in the user's cache, under a key of everything they are made from (this
# script, the Emscripten version, the source packages' versions), so another checkout on the machine
# copies them instead of fetching and building them again; a machine without them builds them as below.
# ZV_WEB_DEPS_CACHE=off neither reads nor fills it.
CACHE_ROOT=${XDG_CACHE_HOME:-$HOME/.cache}/zorvanta/web-deps
deps_key() {
  {
    cat "$0"
    emcc --version 2>/dev/null | head -1
    for p in libsdl2 box2d sqlite3; do
      apt-cache showsrc --only-source "$p" 2>/dev/null | sed -n 's/^Version: //p' | sort -V | tail -1
    done
  } | sha256sum | cut -c1-16
}
CACHED=""
if [ "${ZV_WEB_DEPS_CACHE:-on}" != off ]; then
  CACHED=$CACHE_ROOT/$(deps_key)
  if [ -f "$CACHED/lib/libSDL2.a" ] && [ -f "$CACHED/lib/libbox2d.a" ] && [ -f "$CACHED/lib/libsqlite3.a" ] &&
    [ ! -f "$PREFIX/lib/libSDL2.a" ] && [ ! -f "$PREFIX/lib/libbox2d.a" ] && [ ! -f "$PREFIX/lib/libsqlite3.a" ]; then
    echo "web: the libraries for wasm from $CACHED" >&2
    cp -a "$CACHED/." "$PREFIX/"
  fi
fi

# A step's log is shown when it fails.
LOG=""
trap '[ -n "$LOG" ] && [ -f "$LOG" ] && { echo "web: failed; the end of $LOG:" >&2; tail -n 30 "$LOG" >&2; }' ERR

# The unpacked source tree of a Debian source package, fetched once (apt-get source needs deb-src).
source_of() {
  local pkg=$1 dir
  dir=$(find "$DEPS/src" -maxdepth 1 -mindepth 1 -type d -name "$2-*" | head -1)
  if [ -z "$dir" ]; then
    (cd "$DEPS/src" && apt-get source -qq "$pkg" >"$DEPS/src/$pkg.log" 2>&1) || {
      echo "web: apt-get source $pkg failed (see $DEPS/src/$pkg.log)" >&2
      exit 1
    }
    dir=$(find "$DEPS/src" -maxdepth 1 -mindepth 1 -type d -name "$2-*" | head -1)
  fi
  echo "$dir"
}

if [ ! -f "$PREFIX/lib/libSDL2.a" ]; then
  echo "web: building SDL2 for wasm" >&2
  src=$(source_of libsdl2 libsdl2)
  LOG=$DEPS/sdl2.log
  emcmake cmake -S "$src" -B "$DEPS/sdl2-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF >"$DEPS/sdl2.log" 2>&1
  cmake --build "$DEPS/sdl2-build" -j "$JOBS" >>"$DEPS/sdl2.log" 2>&1
  cmake --install "$DEPS/sdl2-build" >>"$DEPS/sdl2.log" 2>&1
fi

if [ ! -f "$PREFIX/lib/libbox2d.a" ]; then
  echo "web: building Box2D for wasm" >&2
  src=$(source_of box2d box2d)
  LOG=$DEPS/box2d.log
  emcmake cmake -S "$src" -B "$DEPS/box2d-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DBUILD_SHARED_LIBS=OFF -DBOX2D_BUILD_UNIT_TESTS=OFF \
    -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF >"$DEPS/box2d.log" 2>&1
  cmake --build "$DEPS/box2d-build" -j "$JOBS" >>"$DEPS/box2d.log" 2>&1
  cmake --install "$DEPS/box2d-build" >>"$DEPS/box2d.log" 2>&1
fi

if [ ! -f "$PREFIX/lib/libsqlite3.a" ]; then
  echo "web: building SQLite for wasm" >&2
  src=$(source_of sqlite3 sqlite3)
  LOG=$DEPS/sqlite.log
  amal=$DEPS/sqlite-amalgamation
  if [ ! -f "$amal/sqlite3.c" ]; then
    # The amalgamation is generated from the source tree with the host compiler and tclsh.
    mkdir -p "$amal"
    (cd "$amal" && "$src/configure" --disable-tcl >"$DEPS/sqlite.log" 2>&1 && make sqlite3.c >>"$DEPS/sqlite.log" 2>&1)
  fi
  emcc -Os -c "$amal/sqlite3.c" -o "$DEPS/sqlite3.o" -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION \
    -DSQLITE_OMIT_DEPRECATED -DSQLITE_OMIT_WAL -DSQLITE_DEFAULT_MEMSTATUS=0 -DSQLITE_DQS=0
  emar rcs "$PREFIX/lib/libsqlite3.a" "$DEPS/sqlite3.o"
  cp "$amal/sqlite3.h" "$PREFIX/include/"
fi

if [ -n "$CACHED" ] && [ ! -d "$CACHED" ]; then
  mkdir -p "$CACHE_ROOT"
  tmp=$(mktemp -d "$CACHE_ROOT/.new-XXXXXX")
  cp -a "$PREFIX/." "$tmp/"
  mv -T "$tmp" "$CACHED" 2>/dev/null || rm -rf "$tmp"  # another run may have stored it first
fi

# Header-only libraries come from the host's Debian packages, seen through their own folders only (the
# host's /usr/include as a whole must not mix with Emscripten's C library).
for h in nlohmann glm stb; do
  [ -e "$PREFIX/include/$h" ] || ln -s "/usr/include/$h" "$PREFIX/include/$h"
done
