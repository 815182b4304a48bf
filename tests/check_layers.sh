#!/usr/bin/env bash
# Layering rule: only src/desktop may include SDL or OpenGL headers, and src/platform never includes
# the game's own folders.
set -u
root=${1:-.}
cd "$root/src" || exit 1
bad=$(grep -rnE '#\s*include\s*[<"](SDL|GL/|GLES|epoxy/|SDL2/)' --include='*.h' --include='*.hpp' --include='*.cpp' . | grep -v '^\./desktop/')
up=$(grep -rnE '#\s*include\s*"(core|race|frontend|audio|presentation|services|content|app|desktop)/' platform)
if [ -n "$bad$up" ]; then
  echo "layering violations:"; printf '%s\n' "$bad" "$up"; exit 1
fi
echo "layering ok"
