#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test. Tests that need a real
# window run on a private Xvfb screen; audio goes to SDL's dummy or disk driver.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
cd build
xvfb-run -a -s "-screen 0 1280x1024x24 -r -noreset" ctest --output-on-failure -j 2 "$@"
