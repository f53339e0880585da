#!/usr/bin/env bash
# Runs of several games in one start of the game, on the test backend, each
# finished game kept as the real game keeps it: every kept file, replayed alone
# from power-on by the ranking server's verifier, meets as its first game over
# that game's game over, with the run's score and stage for it and at the
# frame where the run's first game would have met it. One run also pauses
# (Escape, then P) and loses the window's focus in its later games: neither
# may move a recording, nor change the run.
# Usage: kept_games_test.sh KEPT_SESSION QUILZOLD_RANKD DIST_DIR
set -u
session=$1 rankd=$2 dist=$3
. "$(dirname "$0")/../support/test_lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
for d in image sound music; do [ -d "$dist/$d" ] && ln -s "$dist/$d" "$d"; done
header() { sed -n "s/^# $1 //p" "$2"; }

# A run: SEED GAMES [pause/away FRAME]...; its lines in run.log.
run() {
  local seed=$1 want=$2
  shift 2
  local name="seed $seed, $want games"
  [ "$#" -gt 0 ] && name="$name, $*"
  rm -rf replays ranking.qzr
  "$session" "$seed" "$want" replays "$@" > run.log 2>/dev/null
  check "$name: each finished game is kept" \
    "$([ "$(grep -c '^game ' run.log)" -eq "$want" ] && [ "$(grep -c '^kept ' run.log)" -eq "$want" ]; echo $?)"
  # Every kept game begins where the run's first game began.
  local first
  first=$(awk '/^game 1 / { print $8 }' run.log)
  local n=0
  while read -r _ number _ score _ stage _ start _ over; do
    n=$((n + 1))
    local file frames verified
    file=$(awk -v n="$n" '/^kept / && ++k == n { print $2 }' run.log)
    frames=$((over - start + first))
    verified=$("$rankd" --verify-child 2000000 67108864 < "$file")
    check "$name: game $number (score $score, stage $stage) replays alone to its own game over" \
      "$([ "$verified" = "gameover $score $stage $frames" ] && [ "$(header score "$file")" = "$score" ] &&
         [ "$(header stage "$file")" = "$stage" ] && [ "$(header frames "$file")" = "$frames" ]; echo $?)" \
      "(verifier: $verified; run: $score $stage $frames; header: $(header score "$file") $(header stage "$file") $(header frames "$file"))"
  done < <(grep '^game ' run.log)
}

run 2 2
run 1 3
grep '^game ' run.log > plain.log
# Stage frames of games 2 and 3 of that run: a pause and a lost focus in each.
set -- $(awk '/^game 2 / { print $8 + 700, $10 - 400 } /^game 3 / { print $8 + 500, $8 + 1900 }' plain.log)
run 1 3 pause "$1" away "$2" pause "$3" away "$4"
check "the pauses and the lost focus paused the game" "$([ "$(grep -c '^paused ' run.log)" -eq 4 ]; echo $?)" \
  "($(grep '^paused ' run.log | tr '\n' ' '))"
check "... and changed nothing in the run" "$(grep '^game ' run.log | diff plain.log - >/dev/null; echo $?)"
finish
