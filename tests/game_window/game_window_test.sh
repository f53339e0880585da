#!/usr/bin/env bash
# The real game on a private Xvfb screen: its window, caption, report, logs, the
# full-screen toggle, the ways to end it (Escape, close box, signals) and losing
# the display, which still saves the ranking.
# Usage: game_window_test.sh QUILZOLD X11_CLOSE DIST_DIR
set -u
if [ -z "${QZ_IN_XVFB:-}" ]; then
  export QZ_IN_XVFB=1
  exec "$(dirname "$0")/../with_xvfb.sh" "$0" "$@"
fi

game=$1 closer=$2 dist=$3
. "$(dirname "$0")/game_lib.sh"
game_folder "$game" "$dist"

echo "stale" > error.log
echo "stale" > debug.log

# 1. Window, caption, report, logs, full screen, Escape.
start_game
check "window appears" "$([ -n "$wid" ]; echo $?)"
title=$(xdotool getwindowname "$wid" 2>/dev/null)
check "title" "$([ "$title" = "クイルフェンゾルダー　-クイルフェンの逆襲- Ver1.0" ]; echo $?)" "($title)"
geometry=$(xdotool getwindowgeometry "$wid" 2>/dev/null | grep Geometry | awk '{print $2}')
check "client area 640x480" "$([ "$geometry" = "640x480" ]; echo $?)" "($geometry)"
# Each time the meter has averaged 60 frames it writes its rate into the
# caption. A loaded machine draws fewer frames a second, so only the caption's
# format and that the meter keeps rewriting it are checked (xprop reports
# every write, also of the same text); the rate is the benchmarks' business.
captions=$(timeout 60 xprop -spy -id "$wid" _NET_WM_NAME 2>/dev/null | grep --line-buffered -m 3 ' FPS')
written=$(printf '%s\n' "$captions" | grep -c ' FPS')
formatted=$(printf '%s\n' "$captions" | grep -Ec 'Ver1\.0 FPS( [0-9]|[0-9]{2,})/60"$')
check "caption shows the frame rate, rewritten by the meter" \
  "$([ "$written" -eq 3 ] && [ "$formatted" -eq 3 ]; echo $?)" "($captions)"
# The logo fades in and out before the title comes: look for a bright frame
# for a while rather than at one moment a loaded machine may put in the fade.
peak=0
for _ in $(seq 1 60); do
  peak=$(import -window "$wid" -format '%[fx:int(255*maxima)]' info: 2>/dev/null)
  [ "${peak:-0}" -gt 100 ] && break
  sleep 0.25
done
check "frames show the game (the maker's logo or the title)" "$([ "${peak:-0}" -gt 100 ]; echo $?)" "(max $peak)"
check "old error.log deleted (only this run's first-start message)" \
  "$([ ! -e error.log ] || [ "$(cat error.log)" = "Ranking Data Error!" ]; echo $?)"
check "old debug.log deleted" "$([ ! -e debug.log ]; echo $?)"
head -n 1 d3dinfo.log | grep -q -- '---ビデオカードの能力調査結果です---'
check "report header" $?
start=$(grep -n '^device caps params$' d3dinfo.log | cut -d: -f1)
total=$(wc -l < d3dinfo.log)
check "125-line capability report" "$([ -n "$start" ] && [ $((total - start + 1)) -eq 125 ]; echo $?)" "(start $start total $total)"
# This private Xvfb offers no direct rendering: GL could only be Mesa's
# software renderer, so the game draws on the CPU path without loading GL.
grep -q '^adapter 0:x11 window image CPU rasteriser (GL not loaded: no direct rendering on this X server)' d3dinfo.log
check "adapter line names the CPU rasteriser and why GL is not loaded" $?
check "no GL driver in the process" "$(! grep -q -e '_dri\.so' -e 'libGLX' -e 'libLLVM' "/proc/$pid/maps"; echo $?)"

xdotool key F4; sleep 1
geometry=$(xdotool getwindowgeometry "$wid" 2>/dev/null | grep Geometry | awk '{print $2}')
check "F4 goes full screen" "$([ "$geometry" = "1280x1024" ]; echo $?)" "($geometry)"
xdotool key F4; sleep 1
geometry=$(xdotool getwindowgeometry "$wid" 2>/dev/null | grep Geometry | awk '{print $2}')
check "F4 comes back to 640x480" "$([ "$geometry" = "640x480" ]; echo $?)" "($geometry)"

xdotool key Escape
wait_exit 5
check "Escape ends with exit code 0" "$([ "$status" -eq 0 ]; echo $?)" "(status $status)"

# 2. The close box.
start_game
sleep 0.5
"$closer" "$wid"
wait_exit 5
check "closing the window ends with exit code 0" "$([ "$status" -eq 0 ]; echo $?)" "(status $status)"

# 3. SIGTERM and SIGHUP shut down through the normal order.
for sig in TERM HUP INT; do
  start_game
  sleep 0.5
  kill -"$sig" "$pid"
  wait_exit 5
  check "SIG$sig ends with exit code 0" "$([ "$status" -eq 0 ]; echo $?)" "(status $status)"
done

# 4. Losing the X server (a logout) ends the game instead of leaving it spinning.
numfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -noreset -nolisten tcp 3>"$numfile" 2>/dev/null &
server=$!
for _ in $(seq 200); do [ -s "$numfile" ] && break; sleep 0.05; done
main_display=$DISPLAY
export DISPLAY=":$(head -n 1 "$numfile")"
rm -f "$numfile"
rm -f ranking.qzr
start_game
sleep 0.5
kill "$server"; wait "$server" 2>/dev/null
wait_exit 5
check "losing the display ends the game" "$([ "$status" -ne 124 ]; echo $?)" "(status $status)"
check "losing the display keeps the ranking" "$([ "$(stat -c %s ranking.qzr 2>/dev/null)" = 336 ]; echo $?)"
export DISPLAY=$main_display

finish
