#!/usr/bin/env bash
# Replays the recorded game and compares the trace and the ranking file it
# leaves with the references: any change to the rules shows up here.
# Usage: replay_test.sh QUILZOLD_REPLAY REFERENCE_DIR DIST_DIR
set -u
replay=$1 refs=$2 dist=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
for d in image sound music; do [ -d "$dist/$d" ] && ln -s "$dist/$d" "$d"; done
fails=0
"$replay" "$refs/game_script.txt" 100000 > trace.txt
status=$?
[ "$status" -eq 0 ] || { echo "FAIL quilzold-replay ended with $status"; fails=1; }
if ! cmp -s trace.txt "$refs/reference_trace.txt"; then
  echo "FAIL the trace differs from the reference; first differences:"
  diff "$refs/reference_trace.txt" trace.txt | head -n 12
  fails=1
fi
if ! cmp -s ranking.qzr "$refs/reference_ranking.qzr"; then
  echo "FAIL ranking.qzr differs from the reference"
  cmp -l ranking.qzr "$refs/reference_ranking.qzr" | head -n 8
  fails=1
fi
# A bad script is refused with its line number, before the game runs.
printf '1 10 z\n20 x5 left\n' > bad.txt
message=$("$replay" bad.txt 2>&1 >/dev/null)
status=$?
if [ "$status" -ne 2 ] || ! echo "$message" | grep -q 'line 2'; then
  echo "FAIL a bad line: status $status, message '$message'"
  fails=1
fi
[ "$fails" -eq 0 ] && echo "ok   $(wc -l < trace.txt) frames replayed as recorded"
exit "$fails"
