#!/usr/bin/env bash
# The page on a phone (touch controls, taps, full screen, offline): builds the
# page (scripts/web.sh, into WEB_DIR) and runs web_touch_test.mjs, which
# replays what the page's game read with quilzold-replay. Skips (77) where
# emscripten, Chromium, node or npm is missing.
# Usage: web_touch_test.sh SOURCE_DIR WEB_DIR DIST_DIR QUILZOLD_REPLAY
set -u
src=$1 webdir=$2 dist=$3 replay=$4
. "$src/tests/web/web_lib.sh"
web_prepare "$src" "$webdir" "$dist"
# The pictures of both orientations stay in WEB_DIR/pictures.
mkdir -p "$webdir/pictures"
exec node "$src/tests/web/web_touch_test.mjs" "$webdir/npm" "$webdir/dist" "$replay" "$dist" \
  "$src/platform/web/pwa" "$webdir/pictures"
