#!/usr/bin/env bash
# The player's files in the browser: builds the page (scripts/web.sh, into
# WEB_DIR) and runs web_store_test.mjs. Skips (77) where emscripten,
# Chromium, node or npm is missing.
# Usage: web_store_test.sh SOURCE_DIR WEB_DIR DIST_DIR
set -u
src=$1 webdir=$2 dist=$3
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
# QZ_WEB_STORE_DIST=DIR runs the page of another build (an older one, say).
exec node "$src/tests/web/web_store_test.mjs" "$webdir/npm" "${QZ_WEB_STORE_DIST:-$webdir/dist}" \
  "$src/platform/web/web_store.js"
