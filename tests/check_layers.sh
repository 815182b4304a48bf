#!/usr/bin/env bash
# The layering rules of the source folders, as one table: which folder's files may include which.
# Each folder's README says the same in words. SDL, GL and stb headers belong to desktop/ alone.
set -u
root=${1:-.}
cd "$root/src" || exit 1

# folder      may include (besides itself)
rules="
platform    -
core        platform
audio       platform core
services    platform core
race        platform core audio services
presentation platform core audio race
frontend    platform core audio services race/player_script.h
content     platform core audio services race presentation frontend
app         platform core audio services race presentation frontend content
desktop     *
"
folders="platform core audio services race presentation frontend content app desktop"
bad=""
while read -r folder allowed; do
  [ -z "$folder" ] && continue
  [ "$allowed" = "*" ] && continue
  for other in $folders; do
    [ "$other" = "$folder" ] && continue
    hits=$(grep -rnE "#\s*include\s*\"$other/" --include='*.h' --include='*.cpp' "$folder" 2>/dev/null)
    [ -z "$hits" ] && continue
    ok=""
    for a in $allowed; do
      if [ "$a" = "$other" ]; then ok=all; fi
    done
    [ "$ok" = all ] && continue
    # a single file of a folder may be allowed ("race/player_script.h")
    while IFS= read -r line; do
      inc=$(sed -E 's/.*#\s*include\s*"([^"]+)".*/\1/' <<<"$line")
      fine=""
      for a in $allowed; do [ "$a" = "$inc" ] && fine=1; done
      [ -z "$fine" ] && bad+="$folder may not include $inc: $line"$'\n'
    done <<<"$hits"
  done
done <<<"$rules"
sdl=$(grep -rnE '#\s*include\s*[<"](SDL|GL/|GLES|epoxy/|SDL2/|stb_)' --include='*.h' --include='*.hpp' --include='*.cpp' . | grep -v '^\./desktop/')
[ -n "$sdl" ] && bad+="only desktop/ may include SDL, GL or stb:"$'\n'"$sdl"$'\n'
if [ -n "$bad" ]; then
  printf 'layering violations:\n%s' "$bad"
  exit 1
fi
echo "layering ok"
