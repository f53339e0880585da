#!/usr/bin/env bash
# The player's files in the browser: builds the page (scripts/web.sh, into
# WEB_DIR) and runs web_store_test.mjs. Skips (77) where emscripten,
# Chromium, node or npm is missing.
# Usage: web_store_test.sh SOURCE_DIR WEB_DIR DIST_DIR
set -u
src=$1 webdir=$2 dist=$3
. "$src/tests/web/web_lib.sh"
web_prepare "$src" "$webdir" "$dist"
# QZ_WEB_STORE_DIST=DIR runs the page of another build (an older one, say).
exec node "$src/tests/web/web_store_test.mjs" "$webdir/npm" "${QZ_WEB_STORE_DIST:-$webdir/dist}" \
  "$src/platform/web/web_store.js"
