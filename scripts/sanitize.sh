#!/usr/bin/env bash
# Builds the test backend's replay program and the ranking server with
# AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitize/ (beside
# the normal build, whose generated pictures and sounds it borrows when they
# are there) and runs the tests labelled "sanitize": a whole scripted game, and
# the server with its verifiers under hostile requests, which must end without
# a sanitizer report or a leak. Kept out of ./test.sh so the normal run stays
# quick; .ci/run runs it after the normal tests.
# Usage: scripts/sanitize.sh [SANITIZERS, default address,undefined]
set -euo pipefail
cd "$(dirname "$0")/.."
sanitizers=${1:-address,undefined}
assets=()
[ -d build/dist/image ] && assets=(-DQZ_SANITIZE_ASSETS="$PWD/build/dist")
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQZ_SANITIZE="$sanitizers" \
  -DQZ_BUILD_BENCH=OFF "${assets[@]}" "${launcher[@]}" >/dev/null
cmake --build build-sanitize -j "$(nproc)" --target quilzold-replay quilzold-rankd rankd_api_tests
cd build-sanitize
ctest --output-on-failure -L sanitize
