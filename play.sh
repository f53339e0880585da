#!/usr/bin/env bash
# Sets up what is missing, builds, and starts the launcher from the game's folder.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
cd build/dist
exec ./launcher
