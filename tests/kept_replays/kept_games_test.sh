#!/usr/bin/env bash
# Runs of several games on the test backend (a computer player's, game after
# game), each finished game kept as the real game keeps it: every kept file,
# replayed alone from power-on by the ranking server's verifier, meets as its
# first game over that game's game over, with the run's score, stage and frame
# count for it. One run also pauses (Escape, then P) and loses the window's
# focus in its later games: neither may move a recording.
# Usage: kept_games_test.sh QUILZOLD_AUTOPLAY KEPT_SESSION QUILZOLD_RANKD DIST_DIR
set -u
autoplay=$1 session=$2 rankd=$3 dist=$4
. "$(dirname "$0")/../support/test_lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
for d in image sound music; do [ -d "$dist/$d" ] && ln -s "$dist/$d" "$d"; done
header() { sed -n "s/^# $1 //p" "$2"; }

# A run: SEED FRAMES GAMES [pause/away FRAME]...
run() {
  local seed=$1 frames=$2 want=$3
  shift 3
  local name="seed $seed"
  [ "$#" -gt 0 ] && name="$name with $*"
  rm -rf replays ranking.qzr
  "$autoplay" "run$seed.txt" "$seed" "$frames" 2>/dev/null
  "$session" "run$seed.txt" replays "$@" > "session$seed.log" 2>/dev/null
  local games
  games=$(grep -c '^game ' "session$seed.log")
  check "$name: the run plays at least $want games" "$([ "$games" -ge "$want" ]; echo $?)" "($games)"
  check "$name: each finished game is kept" "$([ "$(grep -c '^kept ' "session$seed.log")" -eq "$games" ]; echo $?)"
  # The first game's start: where every kept file's game begins.
  local first
  first=$(awk '/^game 1 / { print $8 }' "session$seed.log")
  local n=0
  while read -r _ number _ score _ stage _ start _ over; do
    n=$((n + 1))
    local file
    file=$(awk -v n="$n" '/^kept / && ++k == n { print $2 }' "session$seed.log")
    local frames_kept=$((over - start + first))
    local verified
    verified=$("$rankd" --verify-child 2000000 67108864 < "$file")
    check "$name: game $number (score $score, stage $stage) replays alone to its own game over" \
      "$([ "$verified" = "gameover $score $stage $frames_kept" ] && [ "$(header score "$file")" = "$score" ] &&
         [ "$(header stage "$file")" = "$stage" ] && [ "$(header frames "$file")" = "$frames_kept" ]; echo $?)" \
      "(verifier: $verified; run: $score $stage $frames_kept; header: $(header score "$file") $(header stage "$file") $(header frames "$file"))"
  done < <(grep '^game ' "session$seed.log")
}

# Two games; then three with pauses and a lost focus in games 2 and 3. The
# frames of the pauses are stage frames of those games in this run.
run 3 16000 2
grep '^game ' session3.log
run 11 24000 3
grep '^game ' session11.log
set -- $(awk '/^game 2 / { print $8 + 700, $10 - 300 } /^game 3 / { print $8 + 500 }' session11.log)
cp session11.log plain11.log
run 11 24000 3 pause "$1" away "$2" pause "$3" away "$(($3 + 900))"
check "pauses and a lost focus change nothing in the run" \
  "$(diff <(grep '^game ' plain11.log) <(grep '^game ' session11.log) >/dev/null; echo $?)"
finish
