#!/usr/bin/env bash
# The real game on its CPU drawing path, on a private Xvfb screen, plays the
# golden script unthrottled (F8) and pictures the golden frames
# (QUILZOLD_SHOTS); every picture must equal its golden frame pixel for pixel
# (the frame-rate digits aside). Differences land in OUT with a difference
# picture beside each.
# Usage: cpu_frames_test.sh QUILZOLD GOLDEN_SHOTS DIST_DIR SCRIPT OUT
set -u
if [ -z "${QZ_IN_XVFB:-}" ]; then
  export QZ_IN_XVFB=1
  exec "$(dirname "$0")/../with_xvfb.sh" "$0" "$@"
fi

game=$1 shots=$2 dist=$3 script=$4 out=$5
rm -rf "$out" && mkdir -p "$out"
. "$(dirname "$0")/../game_window/game_lib.sh"
game_folder "$game" "$dist"

setting=$("$shots" list "$out")
last=$(echo "$setting" | tr ',' '\n' | tail -n 1 | cut -d: -f2)
rm -f ranking.qzr
start_game env QUILZOLD_RENDERER=cpu QUILZOLD_SCRIPT="$script" QUILZOLD_SHOTS="$setting"
check "window appears" "$([ -n "$wid" ]; echo $?)"
xdotool key --window "$wid" F8
wait_for_shot "$last" 7200
sleep 0.5
check "the scripted game reaches its last golden frame" "$([ -s "$last" ]; echo $?)"
# The last golden frame is in a stage: Escape pauses there, a second quits.
xdotool key --window "$wid" --delay 150 Escape Escape 2>/dev/null
wait_exit 5
"$shots" check "$out"
check "the CPU path draws the golden frames" $?
finish
