# Shared by the page's test scripts (sourced): skips (77) where emscripten,
# Chromium, node or npm is missing, installs the page's libraries and the
# tests' browser driver into WEB_DIR/npm, and builds the page (scripts/web.sh,
# into WEB_DIR; the first build takes a few minutes). Exits on a failure.
# Usage: web_prepare SOURCE_DIR WEB_DIR DIST_DIR
web_prepare() {
  local src=$1 webdir=$2 dist=$3 tool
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
}
