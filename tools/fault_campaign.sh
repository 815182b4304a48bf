#!/usr/bin/env bash
# The saves' fault campaign, from outside the game: processes killed at random moments, many writers at
# once, a full file system. Prints one line of figures per part; exits 1 if any acknowledged write was
# lost or a store was damaged.
#
#   tools/fault_campaign.sh [ZORVANTA] [kill|concurrent|full|all]
#
# kill:       320 `prefs set`, 320 `race` and 300 `autoplay` rounds, each SIGKILLed after a random delay;
#             a round that exited 0 before the kill is acknowledged, and its write must be there after.
# concurrent: 15 processes x 40 `prefs set` at once (every key kept), 40 races at once on one data dir
#             (the cash exactly the seed plus every race's score).
# full:       `prefs set`, `race` and `autoplay` on a full file system (a 1 MB tmpfs; needs root): each
#             exits 1 saying the disk is full, and what was saved before stays.
set -u
Z=${1:-build/release/zorvanta}
part=${2:-all}
[ -x "$Z" ] || { echo "no game at $Z (build it: ./dev build)"; exit 2; }
Z=$(cd "$(dirname "$Z")" && pwd)/$(basename "$Z")
# The checkout's content, unless told otherwise.
export ZV_DATA=${ZV_DATA:-$(cd "$(dirname "$0")/.." && pwd)/data}
work=$(mktemp -d -t zv-faults.XXXXXX)
trap 'rm -rf "$work"' EXIT
bad=0

dump() { "$Z" prefs dump --data-dir "$1" 2>/dev/null; }
has() { grep -q "\"$2\":$3[,}]" <<<"$1"; }  # has DUMP KEY VALUE
damaged() { ls "$1" | grep -c 'damaged-' ; }

# run-and-kill DELAY_MS CMD...: exit code of CMD, or 137 when it was killed first
run_kill() {
  local ms=$1; shift
  "$@" >/dev/null 2>&1 &
  local pid=$!
  sleep "$(awk -v m="$ms" 'BEGIN { printf "%.3f", m / 1000 }')"
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  return $?
}

kill_prefs() {
  local D=$work/kill-prefs acked=0 lost=0
  for i in $(seq 1 320); do
    run_kill $((RANDOM % 40)) "$Z" prefs set "K$i" "$i" --data-dir "$D"
    if [ $? = 0 ]; then
      acked=$((acked + 1))
      has "$(dump "$D")" "K$i" "$i" || lost=$((lost + 1))
    fi
  done
  local dmg; dmg=$(damaged "$D")
  echo "kill prefs set: 320 rounds, $acked acknowledged, $lost lost, $dmg stores set aside as damaged"
  [ "$lost" = 0 ] && [ "$dmg" = 0 ] || bad=1
}

kill_race() {
  local D=$work/kill-race acked=0 lost=0 want=0
  "$Z" prefs set Cash 0 --data-dir "$D" >/dev/null
  for i in $(seq 1 320); do
    local out=$work/race.out
    ( "$Z" race --type race --level 0 --car 0 --seed "$i" --json --data-dir "$D" >"$out" 2>/dev/null ) &
    local pid=$!
    sleep "$(awk -v m=$((RANDOM % 600)) 'BEGIN { printf "%.3f", m / 1000 }')"
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null; local rc=$?
    local cash; cash=$(dump "$D" | python3 -c 'import json,sys; print(json.load(sys.stdin).get("Cash", 0))')
    if [ $rc = 0 ]; then
      acked=$((acked + 1))
      local score; score=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["score"])' "$out")
      want=$((want + score))
    fi
    # A killed race may have saved its winnings just before the kill: the cash is at least what the
    # acknowledged races paid.
    [ "$cash" -ge "$want" ] || lost=$((lost + 1))
    want=$cash
  done
  local dmg; dmg=$(damaged "$D")
  echo "kill race: 320 rounds, $acked acknowledged, $lost with winnings lost, $dmg stores set aside as damaged"
  [ "$lost" = 0 ] && [ "$dmg" = 0 ] || bad=1
}

kill_autoplay() {
  local D=$work/kill-autoplay acked=0 lost=0
  local S=$work/music.zvs
  # From the boot scene to the settings, the music switched off (the game switches it on at every start).
  printf '%s\n' 'until-scene Menu 60' 'tap "Main Menu/Settings Button"' 'tap "Settings/Music Button"' 'quit' >"$S"
  # Past the first run and the consent, so that every run goes straight to the menu.
  for k in FirstPlay privace_once; do "$Z" prefs set "$k" 1 --data-dir "$D" >/dev/null; done
  for i in $(seq 1 300); do
    run_kill $((RANDOM % 30)) "$Z" autoplay --script "$S" --data-dir "$D"
    if [ $? = 0 ]; then
      acked=$((acked + 1))
      local d; d=$(dump "$D")
      has "$d" Music 0 && has "$d" FirstPlay 1 && has "$d" privace_once 1 || lost=$((lost + 1))
    fi
  done
  local dmg; dmg=$(damaged "$D")
  echo "kill autoplay: 300 rounds, $acked acknowledged, $lost lost, $dmg stores set aside as damaged"
  [ "$lost" = 0 ] && [ "$dmg" = 0 ] || bad=1
}

concurrent() {
  local D=$work/writers
  for p in $(seq 1 15); do
    ( for i in $(seq 1 40); do "$Z" prefs set "W${p}_$i" "$i" --data-dir "$D" >/dev/null 2>&1 || echo fail; done ) >"$work/writer$p.log" &
  done
  wait
  local d failed lost=0
  d=$(dump "$D")
  failed=$(cat "$work"/writer*.log | grep -c fail)
  for p in $(seq 1 15); do for i in $(seq 1 40); do has "$d" "W${p}_$i" "$i" || lost=$((lost + 1)); done; done
  echo "concurrent writers: 15 x 40 prefs set, $failed refused, $lost of 600 lost"
  [ "$lost" = 0 ] && [ "$failed" = 0 ] || bad=1

  local R=$work/races
  "$Z" prefs set Cash 0 --data-dir "$R" >/dev/null
  for i in $(seq 1 40); do
    ( "$Z" race --type race --level $((i % 6)) --car 0 --seed "$i" --json --data-dir "$R" >"$work/r$i.json" 2>/dev/null
      echo $? >"$work/r$i.rc" ) &
  done
  wait
  local sum=0 ok=0
  for i in $(seq 1 40); do
    [ "$(cat "$work/r$i.rc")" = 0 ] || continue
    ok=$((ok + 1))
    sum=$((sum + $(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["score"])' "$work/r$i.json")))
  done
  local cash; cash=$(dump "$R" | python3 -c 'import json,sys; print(json.load(sys.stdin).get("Cash", 0))')
  echo "parallel races: 40 at once, $ok exited 0, scores $sum, cash $cash (expected $sum)"
  [ "$ok" = 40 ] && [ "$cash" = "$sum" ] || bad=1
}

full() {
  local M=$work/full
  mkdir -p "$M"
  mount -t tmpfs -o size=1m tmpfs "$M" 2>/dev/null || { echo "full disk: skipped (mounting a tmpfs needs root)"; return; }
  local D=$M/data
  "$Z" prefs set Cash 777 --data-dir "$D" >/dev/null 2>&1
  for k in FirstPlay privace_once; do "$Z" prefs set "$k" 1 --data-dir "$D" >/dev/null; done
  dd if=/dev/zero of="$M/filler" bs=4k 2>/dev/null
  local said=0 codes=""
  for cmd in "prefs set Car3 1" "race --type race --level 0 --car 0" "autoplay --script $work/full.zvs"; do
    printf '%s\n' 'until-scene Menu 60' 'tap "Main Menu/Settings Button"' 'tap "Settings/Music Button"' >"$work/full.zvs"
    # shellcheck disable=SC2086
    "$Z" $cmd --data-dir "$D" >/dev/null 2>"$work/full.err"; local rc=$?
    codes="$codes $rc"
    grep -q "full" "$work/full.err" && said=$((said + 1))
  done
  rm -f "$M/filler"
  local cash; cash=$(dump "$D" | python3 -c 'import json,sys; print(json.load(sys.stdin).get("Cash", 0))')
  umount "$M"
  echo "full disk: prefs set, race, autoplay exit$codes; $said of 3 say the disk is full; cash saved before: $cash"
  [ "$codes" = " 1 1 1" ] && [ "$cash" = 777 ] || bad=1
}

case $part in
  kill) kill_prefs; kill_race; kill_autoplay ;;
  concurrent) concurrent ;;
  full) full ;;
  all) kill_prefs; kill_race; kill_autoplay; concurrent; full ;;
  *) echo "unknown part '$part' (kill, concurrent, full, all)"; exit 2 ;;
esac
exit $bad
