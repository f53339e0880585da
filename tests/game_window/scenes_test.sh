#!/usr/bin/env bash
# The real game on a private Xvfb screen, played with real keys and with an
# input script: logo, title menu, ranking, quitting from the menu, skipping the
# logo, a recorded session that replays exactly, and pictures of a busy stage
# and the stage-clear banner. The pictures stay in ARTEFACTS for people to look at.
# Usage: scenes_test.sh QUILZOLD QUILZOLD_REPLAY DIST_DIR SCRIPT ARTEFACTS
set -u
if [ -z "${QZ_IN_XVFB:-}" ]; then
  export QZ_IN_XVFB=1
  exec "$(dirname "$0")/../with_xvfb.sh" "$0" "$@"
fi

game=$1 replay=$2 dist=$3 script=$4 artefacts=$5
mkdir -p "$artefacts"
. "$(dirname "$0")/game_lib.sh"
game_folder "$game" "$dist"

logo_shows() {
  set -- $(import -window "$wid" png:- 2>/dev/null | /usr/bin/convert png:- -format '%[fx:int(255*maxima)]' info: 2>/dev/null)
  [ "${1:-0}" -gt 100 ] && ! bar_at 0
}

# "r g b" of one pixel of the window.
pixel() {
  import -window "$wid" png:- 2>/dev/null |
    /usr/bin/convert png:- -format "%[fx:int(255*p{$1,$2}.r)] %[fx:int(255*p{$1,$2}.g)] %[fx:int(255*p{$1,$2}.b)]" info: 2>/dev/null
}

# The title's cursor bar is opaque red along its bottom row: item n's row is
# y = 315 + 20n, right of the item texts.
bar_at() { # item
  set -- $(pixel 420 $((315 + 20 * $1)))
  [ "${1:-0}" -gt 150 ] && [ "${2:-255}" -lt 90 ] && [ "${3:-255}" -lt 90 ]
}

wait_for() { # tenths of a second, command...; 0 when the command held in time
  local n=$1; shift
  for _ in $(seq "$n"); do "$@" && return 0; sleep 0.1; done
  return 1
}

key() { xdotool key --window "$wid" --delay 120 "$@"; sleep 0.2; }

# 1. Logo, then the title by itself; the menu; the ranking; quit from the menu.
rm -f ranking.qzr
start_game env QUILZOLD_RECORD="$work/session.txt"
check "window appears" "$([ -n "$wid" ]; echo $?)"
t0=$(date +%s%N)
sleep 1.5
import -window "$wid" "$artefacts/logo.png"
logo_shows
check "the logo shows" $?
wait_for 150 bar_at 0
found=$?
seconds=$(( ($(date +%s%N) - t0) / 1000000 ))
check "the title follows by itself (after $seconds ms)" "$([ $found -eq 0 ] && [ "$seconds" -ge 3000 ]; echo $?)"
import -window "$wid" "$artefacts/title.png"
key Down
wait_for 20 bar_at 1
check "Down moves the cursor to the ranking" $?
key Up
wait_for 20 bar_at 0
check "Up moves it back" $?
key Down
wait_for 20 bar_at 1
# Return and Space press button 1 beside Z; the recording keeps them, so the
# replay below sees the ranking only if they were recorded.
key Return
wait_for 20 eval '! bar_at 1'
check "Return (button 1) opens the ranking" $?
sleep 1
import -window "$wid" "$artefacts/ranking.png"
key space
wait_for 20 bar_at 0
check "Space (button 1) closes the ranking (the menu starts at its top)" $?
key Down Down Down
wait_for 20 bar_at 3
check "the cursor reaches the quit item" $?
key z
wait_exit 5
check "the quit item ends the game with exit code 0" "$([ "$status" -eq 0 ]; echo $?)" "(status $status)"
check "ranking.qzr is written" "$([ "$(stat -c %s ranking.qzr 2>/dev/null)" = 336 ]; echo $?)"
check "error.log holds only the first start's message" \
  "$([ "$(cat error.log)" = "Ranking Data Error!" ]; echo $?)" "($(head -c 300 error.log))"

# 2. The recorded session replays exactly: the replay ends by itself, at the
#    quit item, after as many frames as the session drew at most.
mkdir replay && (cd replay && rm -f ranking.qzr && "$replay" "$work/session.txt" 100000 > trace.txt)
status=$?
last=$(tail -n 1 replay/trace.txt)
check "the recording replays to the quit item" \
  "$([ "$status" -eq 0 ] && [ "$(wc -l < replay/trace.txt)" -lt 100000 ] && [ "$(echo "$last" | cut -d' ' -f2)" = 3 ]; echo $?)" \
  "(status $status, last: $last)"
check "the replay saw the ranking" "$(cut -d' ' -f2 replay/trace.txt | grep -qx 8; echo $?)"

# 3. Button 1 on the logo skips it.
start_game
wait_for 50 logo_shows
key z
wait_for 10 bar_at 0
check "button 1 skips the logo" $?
key Escape
wait_exit 5
check "Escape ends it" "$([ "$status" -eq 0 ]; echo $?)"

# 4. A scripted game, unthrottled (F8), with pictures of chosen frames: a busy
#    stage (a hit just scored: flash, debris, the points rising) and the
#    stage-clear banner at its full size.
rm -f ranking.qzr
start_game env QUILZOLD_SCRIPT="$script" \
  QUILZOLD_SHOTS="2068:$artefacts/stage.png,5287:$artefacts/stage_clear.png"
key F8
wait_for_shot "$artefacts/stage_clear.png" 1800
check "the scripted game reaches the stage clear" "$([ -s "$artefacts/stage_clear.png" ]; echo $?)"
check "the busy stage was pictured" "$([ -s "$artefacts/stage.png" ]; echo $?)"
# The script plays on in a stage: Escape pauses there, a second quits.
key Escape Escape
wait_exit 5
check "error.log of a first start holds only its message" \
  "$([ "$(cat error.log)" = "Ranking Data Error!" ]; echo $?)" "($(head -c 300 error.log))"
# The side panel's digits are light on a dark panel; the field is not black.
set -- $(/usr/bin/convert "$artefacts/stage.png" -crop 100x480+530+0 -format '%[fx:int(255*maxima)]' info: 2>/dev/null)
check "the stage picture shows the side panel" "$([ "${1:-0}" -gt 200 ]; echo $?)"

finish
