#!/usr/bin/env bash
# The page on a phone (touch controls, taps, full screen, offline): builds the
# page (scripts/web.sh, into WEB_DIR) and runs web_touch_test.mjs, which
# replays what the page's game read with quilzold-replay. Skips (77) where
# emscripten, Chromium, node or npm is missing.
# Usage: web_touch_test.sh SOURCE_DIR WEB_DIR DIST_DIR QUILZOLD_REPLAY
set -u
src=$1 webdir=$2 dist=$3 replay=$4
for tool in emcmake chromium node npm; do
  command -v "$tool" >/dev/null || { echo "skip: $tool is not installed (scripts/setup.sh installs it)"; exit 77; }
done
mkdir -p "$webdir/npm"
cp "$src/platform/web/package.json" "$webdir/npm/"
if [ ! -d "$webdir/npm/node_modules/puppeteer-core" ]; then
  (cd "$webdir/npm" && npm install --no-audit --no-fund --loglevel=error >/dev/null) || { echo "FAIL npm install"; exit 1; }
fi
QZ_WEB_BUILD=$webdir QZ_ASSETS_DIR=$dist "$src/scripts/web.sh" > "$webdir/build.log" 2>&1 \
  || { tail -n 30 "$webdir/build.log"; echo "FAIL the web build"; exit 1; }
# The pictures of both orientations stay in WEB_DIR/pictures.
mkdir -p "$webdir/pictures"
exec node "$src/tests/web/web_touch_test.mjs" "$webdir/npm" "$webdir/dist" "$replay" "$dist" \
  "$src/platform/web/pwa" "$webdir/pictures"
