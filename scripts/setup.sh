#!/usr/bin/env bash
# Installs what is missing on a Debian machine, then configures and builds
# everything into build/ (the programs and their files land in build/dist/).
# With --package: builds only what the Debian package holds (no tests,
# benchmarks or tools) into build-deb/ and makes the package there.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-mixer-dev libmpg123-dev libpng-dev zlib1g-dev libfltk1.3-dev
  libcairo2-dev libmp3lame-dev fonts-ipafont-gothic
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev libpqxx-dev libcpp-httplib-dev nlohmann-json3-dev libssl-dev postgresql sqlite3
  xvfb xauth xdotool x11-utils imagemagick sox openbox wmctrl
  dpkg-dev desktop-file-utils appstream lintian file
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
# The web build and its test (tests/web): emscripten, Chromium and npm, looked
# for by command, as a node installed from elsewhere brings its own npm.
for tool in emcc:emscripten chromium:chromium npm:npm; do
  command -v "${tool%%:*}" >/dev/null || missing+=("${tool#*:}")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ "${1:-}" = "--package" ]; then
  cmake -S . -B build-deb -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
    -DQZ_BUILD_TESTS=OFF -DQZ_BUILD_BENCH=OFF -DQZ_BUILD_TOOLS=OFF >/dev/null
  cmake --build build-deb -j "$(nproc)"
  (cd build-deb && cpack -G DEB)
  exit 0
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null
cmake --build build -j "$(nproc)"
