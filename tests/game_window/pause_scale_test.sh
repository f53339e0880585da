#!/usr/bin/env bash
# The real game under a window manager (openbox) on a private Xvfb screen: the
# pause (P, minimising, going on with P or button 1; Escape, where a second
# Escape quits) freezes the picture; a
# window resized to 1280x960 shows the picture at exactly twice its size; F4
# and back returns the window to its place and size; options.ini chooses the
# starting size and smooth scaling. On the CPU drawing path and on the GL path.
# The pictures stay in ARTEFACTS for people to look at.
# Usage: pause_scale_test.sh QUILZOLD DIST_DIR ARTEFACTS
set -u
if [ -z "${QZ_IN_XVFB:-}" ]; then
  export QZ_IN_XVFB=1
  # Room for a 1280x960 window with its frame and title bar.
  export QZ_XVFB_SCREEN=1600x1200x24
  exec "$(dirname "$0")/../with_xvfb.sh" "$0" "$@"
fi

game=$1 dist=$2 artefacts=$3
command -v openbox >/dev/null && command -v wmctrl >/dev/null || { echo "openbox or wmctrl missing"; exit 77; }
mkdir -p "$artefacts"
rm -f "$artefacts"/*.png
. "$(dirname "$0")/game_lib.sh"
game_folder "$game" "$dist"

openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap 'kill $wm 2>/dev/null; [ -n "${pid:-}" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.1; done
check "openbox runs" "$(wmctrl -m >/dev/null 2>&1; echo $?)"

shot() { import -window "$wid" "$artefacts/$1.png" 2>/dev/null; }
size_of() { identify -format '%wx%h' "$artefacts/$1.png" 2>/dev/null; }
same() {
  [ "$(size_of "$1")" = "$(size_of "$2")" ] &&
    [ "$(compare -metric AE "$artefacts/$1.png" "$artefacts/$2.png" null: 2>&1)" = 0 ]
}
# "WxH X,Y" of the window (its client area, in screen coordinates).
placement() {
  xdotool getwindowgeometry "$wid" 2>/dev/null |
    awk '/Position/ {split($2, p, ","); pos = p[1] "," p[2]} /Geometry/ {geo = $2} END {print geo, pos}'
}
focus() { wmctrl -i -a "$wid"; sleep 0.3; }
press() { focus; xdotool keydown "$1"; sleep 0.1; xdotool keyup "$1"; sleep 0.3; }
# The title's cursor bar is opaque red at (420, 315) in a 640x480 window.
title_shows() {
  set -- $(import -window "$wid" png:- 2>/dev/null | /usr/bin/convert png:- \
    -format '%[fx:int(255*p{420,315}.r)] %[fx:int(255*p{420,315}.g)]' info: 2>/dev/null)
  [ "${1:-0}" -gt 150 ] && [ "${2:-255}" -lt 90 ]
}
# Z skips the logo and starts a game from the title; the stage then plays on
# by itself, long enough for these checks.
into_stage() {
  for _ in $(seq 20); do title_shows && break; press z; sleep 0.5; done
  for _ in $(seq 10); do title_shows || break; press z; sleep 0.5; done
  sleep 1
}

# One run on one drawing path (cpu or gl): pause, resize, minimise, F4.
run() {
  local path=$1
  rm -f ranking.qzr options.ini
  start_game env QUILZOLD_RENDERER="$path"
  check "$path: window appears" "$([ -n "$wid" ]; echo $?)"
  into_stage
  check "$path: window opens at 640x480" "$([ "$(placement | cut -d' ' -f1)" = 640x480 ]; echo $?)" "($(placement))"
  shot "$path-playing-1"
  sleep 0.5
  shot "$path-playing-2"
  check "$path: the stage moves" "$(! same "$path-playing-1" "$path-playing-2"; echo $?)"

  # P freezes the picture.
  press p
  sleep 0.5
  shot "$path-paused-1x"
  sleep 2
  shot "$path-paused-1x-later"
  check "$path: P freezes the picture (2 s apart, identical)" "$(same "$path-paused-1x" "$path-paused-1x-later"; echo $?)"
  check "$path: the paused picture is not the playing one" "$(! same "$path-paused-1x" "$path-playing-2"; echo $?)"

  # Resized to 1280x960 while paused: the same picture at exactly 2x.
  xdotool windowsize "$wid" 1280 960
  /usr/bin/convert "$artefacts/$path-paused-1x.png" -filter point -resize 200% "$artefacts/$path-paused-1x-resized.png"
  # The paused picture is drawn again a few times a second; a loaded machine
  # may take a while.
  for _ in $(seq 12); do
    sleep 0.5
    shot "$path-paused-2x"
    same "$path-paused-2x" "$path-paused-1x-resized" && break
  done
  check "$path: resized to 1280x960" "$([ "$(size_of "$path-paused-2x")" = 1280x960 ]; echo $?)" "($(size_of "$path-paused-2x"))"
  check "$path: 1280x960 shows the picture at 2x, pixel for pixel" \
    "$(same "$path-paused-2x" "$path-paused-1x-resized"; echo $?)"

  # P plays on.
  press p
  sleep 0.3
  shot "$path-resumed-1"
  sleep 0.5
  shot "$path-resumed-2"
  check "$path: P plays on" "$(! same "$path-resumed-1" "$path-resumed-2"; echo $?)"

  # Minimising pauses; back, the picture stays frozen until button 1.
  xdotool windowminimize "$wid"
  sleep 1.5
  focus
  sleep 0.7
  shot "$path-after-minimise-1"
  sleep 2
  shot "$path-after-minimise-2"
  check "$path: minimising pauses (frozen when back)" "$(same "$path-after-minimise-1" "$path-after-minimise-2"; echo $?)"
  press z
  sleep 0.3
  shot "$path-fire-1"
  sleep 0.5
  shot "$path-fire-2"
  check "$path: button 1 plays on" "$(! same "$path-fire-1" "$path-fire-2"; echo $?)"

  # F4 and back: the same place and size.
  xdotool windowmove "$wid" 150 40
  sleep 0.5
  before=$(placement)
  # F4 held for a second, past the X server's repeat delay, as a loaded
  # machine's late release does: one press still switches once (the test's
  # screen makes no repeats; with them, the repeat switched back).
  focus; xdotool keydown F4; sleep 1; xdotool keyup F4; sleep 0.3
  for _ in $(seq 10); do sleep 0.5; full=$(placement); [ "${full%% *}" = 1600x1200 ] && break; done
  check "$path: F4 covers the screen" "$([ "${full%% *}" = 1600x1200 ]; echo $?)" "($full)"
  sleep 0.5
  shot "$path-fullscreen"
  press F4
  for _ in $(seq 10); do sleep 0.5; after=$(placement); [ "$after" = "$before" ] && break; done
  check "$path: F4 and back: the place and size it had" "$([ "$after" = "$before" ]; echo $?)" "($before -> $after)"

  # Escape in the stage pauses: the picture freezes and the game goes on
  # running. A second Escape quits, with the designed shutdown's save.
  press Escape
  sleep 0.5
  shot "$path-escape-paused-1"
  sleep 1.5
  shot "$path-escape-paused-2"
  check "$path: Escape in the stage pauses (1.5 s apart, identical)" \
    "$(same "$path-escape-paused-1" "$path-escape-paused-2"; echo $?)"
  check "$path: ... and does not quit" "$(kill -0 "$pid" 2>/dev/null; echo $?)"
  rm -f ranking.qzr
  press Escape
  wait_exit 5
  check "$path: a second Escape ends with exit code 0" "$([ "$status" -eq 0 ]; echo $?)" "(status $status)"
  check "$path: ... and saves the ranking" "$([ "$(stat -c %s ranking.qzr 2>/dev/null)" = 336 ]; echo $?)"
}

run cpu
run gl

# options.ini: twice the size at start, smooth scaling.
printf 'WINDOWSCALE 2\nSMOOTH 1\nMUSICVOLUME 100\nSEVOLUME 100\n' > options.ini
start_game
into_stage
check "options.ini: the window opens at 1280x960" "$([ "$(placement | cut -d' ' -f1)" = 1280x960 ]; echo $?)" "($(placement))"
press p
sleep 0.5
shot "smooth-2x"
xdotool windowsize "$wid" 640 480
sleep 1
shot "smooth-1x"
/usr/bin/convert "$artefacts/smooth-1x.png" -filter point -resize 200% "$artefacts/smooth-1x-resized.png"
check "options.ini: smooth scaling blends pixels (not a copy of each)" "$(! same smooth-2x smooth-1x-resized; echo $?)"
press Escape
wait_exit 5
check "options.ini run ends with exit code 0" "$([ "$status" -eq 0 ]; echo $?)" "(status $status)"

finish
