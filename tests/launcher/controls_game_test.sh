#!/usr/bin/env bash
# The controls page end to end, under a window manager (openbox) on a private
# Xvfb screen, from the keyboard alone: pictures of the page in Japanese and
# English; a damaged key.ini left as it is when the page closes unsaved; then
# "Move left" bound to A and "Throw / choose" to Space by key presses, saved,
# and the game started from the settings window moves the player with A and
# throws with Space. The pictures stay in ARTEFACTS for people to look at.
# Usage: controls_game_test.sh LAUNCHER QUILZOLD DIST_DIR ARTEFACTS
set -u
if [ -z "${QZ_IN_XVFB:-}" ]; then
  export QZ_IN_XVFB=1
  exec "$(dirname "$0")/../with_xvfb.sh" "$0" "$@"
fi

launcher=$1 game=$2 dist=$3 artefacts=$4
command -v openbox >/dev/null && command -v wmctrl >/dev/null || { echo "openbox or wmctrl missing"; exit 77; }
mkdir -p "$artefacts"
rm -f "$artefacts"/controls_*.png
. "$(dirname "$0")/../game_window/game_lib.sh"
game_folder "$game" "$dist"
cp "$launcher" ./launcher

openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap 'kill $wm 2>/dev/null; [ -n "${pid:-}" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.1; done
check "openbox runs" "$(wmctrl -m >/dev/null 2>&1; echo $?)"

wait_for() { # tenths of a second, command...; 0 when the command held in time
  local n=$1; shift
  for _ in $(seq "$n"); do "$@" && return 0; sleep 0.1; done
  return 1
}
# The window of the launcher's process with this exact title.
# (Compared here: xdotool's patterns do not match Japanese titles.)
window_named() {
  local w
  for w in $(xdotool search --all --pid "$pid" 2>/dev/null); do
    [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$1" ] && { echo "$w"; return; }
  done
}
has_window() { [ -n "$(window_named "$1")" ]; }
# Keys go to whichever window has the focus, as a player's would.
press() { for k in "$@"; do xdotool keydown "$k"; sleep 0.05; xdotool keyup "$k"; sleep 0.15; done; }

# Starts the launcher (after an optional env prefix) and waits for its form.
start_launcher() {
  release_keys
  "$@" ./launcher 2>launcher.err &
  pid=$!
  wait_for 100 has_window "画面設定"
  form=$(window_named "画面設定")
  [ -n "$form" ] && wmctrl -i -a "$form"
  sleep 0.3
}

# From the form's first button, Shift+Tab reaches the page's button (the last
# in tab order); Return opens the page.
open_page() { # title
  press shift+Tab Return
  wait_for 100 has_window "$1"
  page=$(window_named "$1")
  sleep 0.3
}

# 1. The page in both languages; a damaged key.ini shows a note and stays.
damaged=$'UP\t200\nDOWN\tbroken\n'
for lang in C en_US.UTF-8; do
  title="キー設定" name=ja
  [ "$lang" = C ] || { title="Controls"; name=en; }
  rm -f key.ini
  [ $name = ja ] && printf '%s' "$damaged" > key.ini
  start_launcher env LANG="$lang"
  check "$name: the settings window opens" "$([ -n "$form" ]; echo $?)"
  open_page "$title"
  check "$name: Shift+Tab and Return open the page" "$([ -n "$page" ]; echo $?)"
  [ -n "$page" ] && import -window "$page" "$artefacts/controls_$name.png" 2>/dev/null
  # Esc closes the page unsaved, then the form.
  press Escape
  wait_for 50 eval '! has_window "$title"'
  check "$name: Esc closes the page" $?
  press Escape
  wait_exit 10
  check "$name: Esc then closes the settings window" "$([ "$status" -eq 0 ]; echo $?)" "(status $status)"
  if [ $name = ja ]; then
    check "the damaged key.ini is left as it was" "$([ "$(cat key.ini)" = "$(printf '%s' "$damaged")" ]; echo $?)" \
      "($(head -c 200 key.ini | tr '\n\t' '| '))"
  else
    check "no key.ini is written when the page closes unsaved" "$([ ! -e key.ini ]; echo $?)"
  fi
done

# 2. A and Space by key presses, saved, then the game from the same window.
start_launcher env LANG=C
open_page "キー設定"
# The focus starts on "Move left" of the keyboard; Return listens.
press Return
xdotool keydown a; sleep 0.05; xdotool keyup a; sleep 0.2
# Four rows down: "Throw / choose".
press Down Down Down Down Return
xdotool keydown space; sleep 0.05; xdotool keyup space; sleep 0.2
[ -n "$page" ] && import -window "$page" "$artefacts/controls_bound.png" 2>/dev/null
# Down past the table to the devices, then Tab, Tab: Save.
press Down Down Down Down Tab Tab Return
wait_for 50 eval '! has_window "キー設定"'
check "Save closes the page" $?
check "key.ini has its 25 lines" "$([ "$(grep -c . key.ini 2>/dev/null)" = 25 ]; echo $?)"
check "move left is A (scan code 30)" "$(grep -qxP 'LEFT\t30' key.ini; echo $?)" "($(head -c 400 key.ini | tr '\n\t' '| '))"
check "button 1 is Space (scan code 57)" "$(grep -qxP 'KEY1\t57' key.ini; echo $?)"
check "the other keys keep their defaults" \
  "$(grep -qxP 'RIGHT\t205' key.ini && grep -qxP 'KEY2\t45' key.ini && grep -qxP 'MODE\t0' key.ini; echo $?)"

# The focus is back on the page's button; Tab wraps to "ゲーム起動". The game
# takes over the launcher's process.
wmctrl -i -a "$form"; sleep 0.2
press Tab Return
find_game_window
check "the settings window starts the game" "$([ -n "$wid" ]; echo $?)"
[ -n "$wid" ] || { finish; exit 1; }
wmctrl -i -a "$wid"; sleep 0.3

shot() { import -window "$wid" "$artefacts/controls_$1.png" 2>/dev/null; }
# The title's cursor bar is opaque red at (420, 315) on its first item.
title_shows() {
  set -- $(import -window "$wid" png:- 2>/dev/null | /usr/bin/convert png:- \
    -format '%[fx:int(255*p{420,315}.r)] %[fx:int(255*p{420,315}.g)]' info: 2>/dev/null)
  [ "${1:-0}" -gt 150 ] && [ "${2:-255}" -lt 90 ]
}
# Space is button 1 now: it skips the logo (or the logo ends by itself), and
# it starts a game from the title.
for _ in $(seq 40); do title_shows && break; press space; sleep 0.3; done
check "the title shows" "$(title_shows; echo $?)"
shot title
press space
wait_for 50 eval '! title_shows'
check "Space starts a game from the title" $?

# One picture of the game's window, looked at by the two below.
grab() { import -window "$wid" "$work/now.png" 2>/dev/null; }
# Where the player is: the x (to 10 pixels) of the most orange in the row
# along the bottom of the field, where the player's round body is the one
# large orange thing; 0 when nothing orange is there.
player_x() {
  /usr/bin/convert "$work/now.png" -crop 530x90+0+380 +repage \
    -fuzz 10% -fill white -opaque 'srgb(255,168,73)' -fill black +opaque white -colorspace gray \
    -scale '53x1!' -depth 16 txt:- 2>/dev/null |
    awk -F'[,:() ]+' 'NR > 1 && $4 + 0 > best {best = $4 + 0; x = $1} END {print (best > 8000 ? x * 10 + 5 : 0)}'
}
# The player's shots are the field's only bright cyan (stars are white): its
# pixels in the strip above the player's starting place.
shot_pixels() {
  /usr/bin/convert "$work/now.png" -crop 192x370+170+0 +repage -separate \
    \( -clone 0 -threshold 80% -negate \) \( -clone 1 -threshold 85% \) \( -clone 2 -threshold 92% \) \
    -delete 0-2 -evaluate-sequence min -format '%[fx:int(mean*w*h)]' info: 2>/dev/null
}
at_start() { grab; x=$(player_x); [ "${x:-0}" -gt 200 ] && [ "$x" -lt 330 ]; }
moved_left() { grab; x=$(player_x); [ "${x:-0}" -gt 0 ] && [ "$x" -lt 100 ]; }
# Pixels of the score's digits that differ from the picture at the start:
# only a thrown ball scores.
score_change() {
  /usr/bin/convert "$work/now.png" -crop 100x26+536+94 +repage "$work/score_now.png" 2>/dev/null &&
    /usr/bin/compare -metric AE "$work/score_now.png" "$work/score_start.png" null: 2>&1 | cut -d' ' -f1
}
# A ball rising above the player, or the points of one that hit a monster
# (the formation starts right above the player and the machine may be slow
# to look, so a ball may hit before any picture shows it in flight).
thrown() {
  grab
  pixels=$(shot_pixels)
  score=$(score_change)
  [ "${pixels:-0}" -gt 30 ] || [ "${score:-0}" -gt 40 ]
}
# A ball leaves the hand 16 frames after the press: look a few times after
# each press.
throwing() { press space; wait_for 5 thrown; }

wait_for 100 at_start
check "the player stands in the middle" $? "(x ${x:-?})"
cp "$work/now.png" "$artefacts/controls_stage_start.png"
/usr/bin/convert "$work/now.png" -crop 100x26+536+94 +repage "$work/score_start.png"
# Throwing first, while the monsters are high and the player safe.
wait_for 8 throwing
check "Space throws" $? "(${pixels:-?} pixels of a ball in flight, ${score:-?} of the score changed)"
cp "$work/now.png" "$artefacts/controls_stage_thrown.png"
xdotool keydown a
wait_for 100 moved_left
check "A moves the player to the left edge" $? "(x ${x:-?})"
xdotool keyup a
cp "$work/now.png" "$artefacts/controls_stage_left.png"
# In a stage Escape pauses; a second Escape ends the game.
press Escape
press Escape
wait_exit 10
check "Esc, twice in a stage, ends the game" "$([ "$status" -eq 0 ]; echo $?)" "(status $status)"
finish
