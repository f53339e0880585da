#!/usr/bin/env bash
# The computer player: in a bounded run of game after game it gets well past
# the stages the old one never left (1-4), and the script it writes replays to
# the same stages on the test backend (what the soak's real game plays).
# Usage: autoplay_test.sh QUILZOLD_AUTOPLAY QUILZOLD_REPLAY DIST_DIR
set -u
autoplay=$1 replay=$2 dist=$3
. "$(dirname "$0")/../support/test_lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
for d in image sound music; do [ -d "$dist/$d" ] && ln -s "$dist/$d" "$d"; done
frames=30000
"$autoplay" script.txt 1 "$frames" 2> plan.log
status=$?
check "the player runs to its frame budget" "$([ "$status" -eq 0 ]; echo $?)" "(status $status)"
planned=$(awk '/: frame [0-9]+: game/ && $7 > s { s = $7 } END { print s + 0 }' plan.log)
check "it reaches stage 7 or beyond within $frames frames" "$([ "$planned" -ge 7 ]; echo $?)" "(stage $planned)"
rm -f ranking.qzr
"$replay" script.txt "$frames" > trace.txt
replayed=$(awk '$2 == 4 && $3 > m { m = $3 } END { print m + 0 }' trace.txt)
check "its script replays to the same stage" "$([ "$replayed" -eq "$planned" ]; echo $?)" "($replayed, planned $planned)"
finish
