#!/usr/bin/env bash
# The real game's fatal ways out on a private Xvfb screen: no display at all,
# and a graphics set-up that fails (an OpenGL too old for the renderer, forced
# through Mesa on the GL path). Each ends with status 1 and the designed message in error.log
# and on stderr; the message box is drawn readably under the C locale and is
# closed by Return or Escape pressed while it is shown, by a click on its OK
# button and by a close signal.
# Usage: fatal_test.sh QUILZOLD DIST_DIR
set -u
if [ -z "${QZ_IN_XVFB:-}" ]; then
  export QZ_IN_XVFB=1
  # The key held into the box below must repeat, as a real keyboard's does.
  export QZ_XVFB_REPEATS=1
  exec "$(dirname "$0")/../with_xvfb.sh" "$0" "$@"
fi

game=$1 dist=$2
. "$(dirname "$0")/game_lib.sh"
game_folder "$game" "$dist"
export LANG=C LC_ALL=C
object_failed="Direct3Dオブジェクトの作成に失敗しました"

# 1. No display: DISPLAY unset, then naming a server that is not there.
for display in "" ":9876"; do
  rm -f error.log
  env -u DISPLAY ${display:+DISPLAY=$display} ./quilzold 2>nodisplay.err &
  pid=$!
  wait_exit 30
  name="no display (DISPLAY '${display}')"
  check "$name: ends with status 1" "$([ "$status" -eq 1 ]; echo $?)" "(status $status)"
  check "$name: stderr says so" "$(grep -q '^quilzold: no display' nodisplay.err; echo $?)" "($(cat nodisplay.err))"
  check "$name: the designed message on stderr" \
    "$(grep -qx "quilzold: init: ${object_failed}。" nodisplay.err; echo $?)" "($(cat nodisplay.err))"
  check "$name: and in error.log" "$([ "$(cat error.log 2>/dev/null)" = "$object_failed" ]; echo $?)"
done

# 2. The graphics set-up fails: the box, found by its caption. GL is asked
# for by name: on this X server (no DRI) the game would otherwise draw on the
# CPU without loading GL, whatever GL's version.
start_box() {
  rm -f error.log
  env QUILZOLD_RENDERER=gl MESA_GL_VERSION_OVERRIDE=2.1 MESA_GLES_VERSION_OVERRIDE=2.0 ./quilzold 2>box.err &
  pid=$!
  box=""
  for _ in $(seq 200); do
    box=$(xdotool search --all --pid "$pid" --name '^(init|GraphicInit)$' 2>/dev/null | head -n 1)
    [ -n "$box" ] && break
    sleep 0.05
  done
  sleep 0.3
}

start_box
check "set-up failure: a box appears" "$([ -n "$box" ]; echo $?)"
check "set-up failure: its message on stderr, readable under LANG=C" \
  "$(grep -Eq "^quilzold: (init|GraphicInit): Direct3D(オブジェクトの作成|の初期化)に失敗しました" box.err; echo $?)" \
  "($(cat box.err))"
check "set-up failure: error.log holds it" "$(grep -q '^Direct3D' error.log 2>/dev/null; echo $?)"
import -window "$box" box.png 2>/dev/null
dark=$(/usr/bin/convert box.png -threshold 40% -negate -format '%[fx:int(w*h*mean)]' info: 2>/dev/null)
check "the box shows its text (ink in the picture)" "$([ "${dark:-0}" -gt 300 ]; echo $?)" "($dark dark pixels)"
eval "$(xdotool getwindowgeometry --shell "$box" 2>/dev/null)"
xdotool mousemove --window "$box" 5 5 click 1 2>/dev/null
sleep 0.5
check "a click beside the OK button leaves the box open" "$(kill -0 "$pid" 2>/dev/null; echo $?)"
xdotool keydown Return; sleep 0.1; xdotool keyup Return
wait_exit 10
check "Return closes the box; the game ends with status 1" "$([ "$status" -eq 1 ]; echo $?)" "(status $status)"

start_box
eval "$(xdotool getwindowgeometry --shell "$box" 2>/dev/null)"
# The OK button is centred, its middle 25 pixels above the bottom edge.
xdotool mousemove --window "$box" $((WIDTH / 2)) $((HEIGHT - 25)) click 1 2>/dev/null
wait_exit 10
check "a click on OK closes the box; status 1" "$([ "$status" -eq 1 ]; echo $?)" "(status $status)"

start_box
xdotool keydown Escape; sleep 0.1; xdotool keyup Escape
wait_exit 10
check "Escape closes the box; status 1" "$([ "$status" -eq 1 ]; echo $?)" "(status $status)"

# A close signal (a logout, Ctrl+C, a kill) closes the box as OK does.
for sig in TERM INT HUP; do
  start_box
  kill -"$sig" "$pid" 2>/dev/null
  wait_exit 10
  check "SIG$sig closes the box; status 1" "$([ "$status" -eq 1 ]; echo $?)" "(status $status)"
done

# A key held since before the box appeared (as one of the game's keys may
# be) neither closes it nor do its repeats; only a press while it is shown.
xdotool keydown Return
start_box
sleep 1
check "a key held when the box appeared leaves it open" "$(kill -0 "$pid" 2>/dev/null; echo $?)"
xdotool keyup Return
sleep 0.5
check "letting that key go leaves it open" "$(kill -0 "$pid" 2>/dev/null; echo $?)"
xdotool keydown Return; sleep 0.1; xdotool keyup Return
wait_exit 10
check "Return pressed while it is shown closes it; status 1" "$([ "$status" -eq 1 ]; echo $?)" "(status $status)"
finish
