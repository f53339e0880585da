#!/usr/bin/env bash
# The game in a web browser.
#   scripts/web.sh          builds build-web/dist/ (index.html, quilzold.js/.wasm/.data, js/)
#   scripts/web.sh serve    builds, then serves it on http://localhost:${PORT:-8080}/
# Needs Debian's emscripten and npm (scripts/setup.sh installs both) and the
# desktop build's generated pictures, sounds and music (built here if missing).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
# QZ_WEB_BUILD: where to build (default build-web/); QZ_ASSETS_DIR: a folder
# with the generated image/, sound/ and music/ (default: the desktop build's).
out=${QZ_WEB_BUILD:-$root/build-web}

if ! command -v emcmake >/dev/null; then
  echo "web.sh: emscripten is not installed (apt-get install emscripten)" >&2
  exit 77
fi
# Debian's emscripten finds its optimiser's modules there.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

# The pictures, sounds and music come from the desktop build's generator.
assets=${QZ_ASSETS_DIR:-}
if [ -z "$assets" ]; then
  if [ ! -f build/build.ninja ]; then
    launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
  fi
  cmake --build build --target assets >/dev/null
  assets=$root/build/dist
fi

# The page's libraries, at the versions package.json allows.
mkdir -p "$out/npm"
cp platform/web/package.json "$out/npm/"
if [ ! -d "$out/npm/node_modules/fast-png" ]; then
  (cd "$out/npm" && npm install --omit=dev --no-audit --no-fund --loglevel=error >/dev/null)
fi

if [ ! -f "$out/build.ninja" ]; then
  emcmake cmake -S platform/web -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQZ_ASSETS_DIR="$assets" >/dev/null
fi
cmake --build "$out" -j "${JOBS:-2}"

dist=$out/dist
rm -rf "$dist"
mkdir -p "$dist/js"
cp platform/web/index.html "$out/quilzold.js" "$out/quilzold.wasm" "$out/quilzold.data" "$dist/"
# The page's touch controls and full screen.
cp platform/web/web_touch.js platform/web/web_touch.css platform/web/web_fullscreen.js "$dist/"
# The tab's icon is the game's own.
cp "$assets/image/icon_game.png" "$dist/favicon.png"
modules=$out/npm/node_modules
mkdir -p "$dist/js/fflate" "$dist/js/iobuffer" "$dist/js/fast-png"
cp "$modules/fflate/esm/browser.js" "$dist/js/fflate/"
cp "$modules/iobuffer/lib/"*.js "$dist/js/iobuffer/"
cp -r "$modules/fast-png/lib/." "$dist/js/fast-png/"
find "$dist/js" -name '*.map' -delete -o -name '*.d.ts' -delete
cp "$modules/fflate/LICENSE" "$dist/js/fflate/LICENSE"
cp "$modules/fast-png/LICENSE" "$dist/js/fast-png/LICENSE"
cp "$modules/iobuffer/LICENSE" "$dist/js/iobuffer/LICENSE" 2>/dev/null || true
# Last, once every other file is in place: the icons, the manifest and the
# service worker, whose version is a hash of them all.
node platform/web/pwa/make_pwa.mjs platform/web/pwa "$dist" "$out/npm"
echo "web.sh: built $dist"

if [ "${1:-}" = serve ]; then
  port=${PORT:-8080}
  echo "web.sh: open http://localhost:$port/ (Ctrl+C stops)"
  exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$dist"
fi
