#!/usr/bin/env bash
# The web build in headless Chromium against the desktop game: builds the page
# (scripts/web.sh, into WEB_DIR; the first build takes a few minutes), takes
# the desktop CPU path's pictures of the title and a busy stage of the
# reference game, the ranking quilzold-replay leaves, then runs web_test.mjs.
# Skips (77) where emscripten, Chromium, node or npm is missing.
# Usage: web_test.sh SOURCE_DIR WEB_DIR DIST_DIR QUILZOLD QUILZOLD_REPLAY
set -u
if [ -z "${QZ_IN_XVFB:-}" ]; then
  export QZ_IN_XVFB=1
  exec "$(dirname "$0")/../with_xvfb.sh" "$0" "$@"
fi
src=$1 webdir=$2 dist=$3 game=$4 replay=$5
script=$src/tests/replay/game_script.txt

start=$(date +%s)
. "$src/tests/web/web_lib.sh"
web_prepare "$src" "$webdir" "$dist"
echo "     web build: $(( $(date +%s) - start )) s"

. "$src/tests/game_window/game_lib.sh"
game_folder "$game" "$dist"
shots=$work/shots
mkdir -p "$shots"

# The desktop's pictures: its CPU drawing path, unthrottled (F8) like the page.
native_shots() { # SCRIPT FRAME:FILE
  rm -f ranking.qzr
  local last=${2#*:}
  start_game env QUILZOLD_RENDERER=cpu QUILZOLD_SCRIPT="$1" QUILZOLD_SHOTS="$2"
  [ -n "$wid" ] && xdotool key --window "$wid" F8
  wait_for_shot "$last" 1200
  sleep 0.3
  # In a stage Escape pauses and a second one quits; elsewhere the first quits.
  xdotool key --window "$wid" --delay 150 Escape Escape 2>/dev/null
  wait_exit 10
  [ -s "$last" ]
}
printf '# nobody at the keys\n' > idle.txt
native_shots idle.txt "300:$shots/title.png"
check "the desktop game pictures its title" $?
LANG=en_US.UTF-8 native_shots idle.txt "300:$shots/title_en.png"
check "the desktop game pictures its title in English" $?
native_shots "$script" "2068:$shots/stage.png"
check "the desktop game pictures the busy stage" $?
# What the desktop's shutdown leaves when the game is left in the middle of
# its first game: the page's closed tab must keep the same, whole.
cp ranking.qzr "$work/mid_game_ranking.qzr" 2>/dev/null
check "the desktop game left mid-game leaves a ranking" "$([ -s "$work/mid_game_ranking.qzr" ]; echo $?)"

mkdir -p replay && (cd replay && for d in image sound music; do ln -s "$dist/$d" "$d"; done &&
  "$replay" "$script" 100000 >/dev/null)
check "quilzold-replay leaves a ranking" "$([ -s replay/ranking.qzr ]; echo $?)"

# QZ_WEB_TEST_KEEP=DIR keeps the desktop's pictures and ranking for a rerun of
# web_test.mjs alone.
[ -n "${QZ_WEB_TEST_KEEP:-}" ] && mkdir -p "$QZ_WEB_TEST_KEEP" && cp "$shots"/*.png replay/ranking.qzr "$work/mid_game_ranking.qzr" "$QZ_WEB_TEST_KEEP/"
# The page's pictures in each language and size stay in WEB_DIR/pictures.
mkdir -p "$webdir/pictures"
node "$src/tests/web/web_test.mjs" "$webdir/npm" "$webdir/dist" "$script" "$shots" replay/ranking.qzr \
  "$work/mid_game_ranking.qzr" "$webdir/pictures"
check "the page in headless Chromium" $?
finish
