#!/usr/bin/env bash
# The real game keeps a scripted game's recording in replays/, the ranking
# server's verifier replays that file to the same result its header names, and
# `quilzold --watch` of it plays to the same game over in the game's window,
# with the REPLAY sign, leaving the player's files as they were. Damaged files
# end the watch at once with a message and status 1.
# Usage: real_keep_watch_test.sh QUILZOLD QUILZOLD_RANKD DIST_DIR SCRIPT ARTEFACTS
set -u
if [ -z "${QZ_IN_XVFB:-}" ]; then
  export QZ_IN_XVFB=1
  exec "$(dirname "$0")/../with_xvfb.sh" "$0" "$@"
fi

game=$1 rankd=$2 dist=$3 script=$4 artefacts=$5
mkdir -p "$artefacts"
. "$(dirname "$0")/../game_window/game_lib.sh"
game_folder "$game" "$dist"
key() { xdotool key --window "$wid" --delay 120 "$@"; sleep 0.2; }
header() { sed -n "s/^# $1 //p" "$2"; }
# The verifier's result for a file, replayed as the server does: in a folder
# of its own, under the default keys whatever key.ini lies here.
verify() { mkdir -p clean && (cd clean && "$rankd" --verify-child 500000 16777216) < "$1"; }

# 1. The scripted game plays unthrottled to its game over, enters its result
#    and quits from the title by itself.
rm -rf replays ranking.qzr
start_game env QUILZOLD_SCRIPT="$script"
key F8
wait_exit 600
check "the scripted game ends by itself" "$([ "$status" -eq 0 ]; echo $?)" "(status $status)"
set -- replays/*.txt
kept=$1
check "one game, one kept file" "$([ "$#" -eq 1 ] && [ -s "$kept" ]; echo $?)" "($*)"
name=$(basename "$kept")
score=$(header score "$kept") stage=$(header stage "$kept") frames=$(header frames "$kept")
check "its name is the date, the score and the stage" \
  "$([[ "$name" =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{6}_${score}_s${stage}\.txt$ ]]; echo $?)" "($name)"
check "its header names the game" \
  "$([ "$(sed -n 1p "$kept")" = "# quilzold replay" ] && [ "$(header version "$kept")" = 1.0 ] &&
     [[ "$(header date "$kept")" =~ ^[0-9-]{10}T[0-9:]{8}[+-][0-9]{2}:[0-9]{2}$ ]]; echo $?)" "($(head -c 300 "$kept"))"
verified=$(verify "$kept")
check "the verifier replays it to the header's result" \
  "$([ "$verified" = "gameover $score $stage $frames" ]; echo $?)" "($verified; header $score $stage $frames)"
check "the game's own score is what the ranking holds" \
  "$([ "$score" -gt 0 ] && [ -s ranking.qzr ]; echo $?)" "(score $score)"

# 1b. Played with other keys (key.ini swaps left and right, so the script
#     plays another game): its file holds the default keys those stand for
#     and replays under the defaults. The script's keys go on past that game
#     over, into another game, which is ended from outside.
printf 'UP 200\nDOWN 208\nRIGHT 203\nLEFT 205\n' > key.ini
start_game env QUILZOLD_SCRIPT="$script"
key F8
for _ in $(seq 3000); do
  [ "$(ls replays | wc -l)" -ge 2 ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -TERM "$pid" 2>/dev/null
wait_exit 30
other=$(ls replays/*.txt | grep -vF "$kept" | head -n 1)
verified=$(verify "$other")
check "a game played with other keys replays under the defaults" \
  "$([ -n "$other" ] && [ "$verified" = "gameover $(header score "$other") $(header stage "$other") $(header frames "$other")" ] &&
     [ "$(header frames "$other")" != "$frames" ]; echo $?)" \
  "($other: $verified; header $(header score "$other") $(header stage "$other") $(header frames "$other"))"
rm -rf "$other" key.ini clean

# 2. Watching it: unthrottled (F8), a picture of a stage frame, the same game
#    over; nothing of the player's changes, and the player's own key.ini (left
#    and right swapped here) plays no part in it.
printf 'UP 200\nDOWN 208\nRIGHT 203\nLEFT 205\n' > key.ini
cp ranking.qzr ranking.before
ls | grep -v '^files\.' > files.before
touch files.marker
sleep 1.1
release_keys
QUILZOLD_SHOTS="2068:$artefacts/watch_stage.png" ./quilzold --watch "$kept" > watch.out 2> watch.err &
pid=$!
find_game_window
key F8
wait_exit 600
check "the watch ends by itself with status 0" "$([ "$status" -eq 0 ]; echo $?)" "(status $status; $(head -c 300 watch.err))"
check "it reaches the same game over" \
  "$([ "$(cat watch.out)" = "quilzold: $name: game over at frame $frames, score $score, stage $stage" ]; echo $?)" \
  "($(cat watch.out))"
check "the ranking is untouched" "$(cmp -s ranking.qzr ranking.before; echo $?)"
ls | grep -v '^watch\.\|^files\.' > files.after
check "no file was added or removed" "$(diff files.before files.after >/dev/null; echo $?)" "($(tr '\n' ' ' < files.after))"
check "no file of the player's was written" \
  "$([ -z "$(find . -maxdepth 2 -newer files.marker ! -name 'watch.*' ! -name 'files.*' ! -name . ! -name replays)" ]; echo $?)" \
  "($(find . -maxdepth 2 -newer files.marker | tr '\n' ' '))"
check "no new replay was kept" "$([ "$(ls replays | wc -l)" -eq 1 ]; echo $?)"
# The sign's grey letters in the top left corner (the shot is what was shown):
# the R's first cell, and its shadow one pixel down and right under the bowl.
px() { /usr/bin/convert "$artefacts/watch_stage.png" -format "%[fx:int(255*p{$1,$2}.r)] %[fx:int(255*p{$1,$2}.g)] %[fx:int(255*p{$1,$2}.b)]" info: 2>/dev/null; }
check "the REPLAY sign is drawn in the corner" "$([ "$(px 16 14)" = "168 168 168" ] && [ "$(px 18 16)" = "32 32 32" ]; echo $?)" \
  "($(px 16 14) / $(px 18 16))"
check "no watch folder is left behind" "$(! ls -d "${TMPDIR:-/tmp}"/quilzold-watch-* 2>/dev/null | grep -q .; echo $?)"

# 3. On the GL path the sign is the same; Escape ends a watch at once, with
#    status 0.
release_keys
QUILZOLD_RENDERER=gl QUILZOLD_SHOTS="90:$artefacts/watch_gl.png" ./quilzold --watch "$kept" > /dev/null 2>&1 &
pid=$!
find_game_window
wait_for_shot "$artefacts/watch_gl.png" 600
# The picture may still be being written when it appears.
for _ in $(seq 50); do /usr/bin/convert "$artefacts/watch_gl.png" info: >/dev/null 2>&1 && break; sleep 0.1; done
px() { /usr/bin/convert "$artefacts/watch_gl.png" -format "%[fx:int(255*p{$1,$2}.r)] %[fx:int(255*p{$1,$2}.g)] %[fx:int(255*p{$1,$2}.b)]" info: 2>/dev/null; }
check "the REPLAY sign on the GL path" "$([ "$(px 16 14)" = "168 168 168" ] && [ "$(px 18 16)" = "32 32 32" ]; echo $?)" \
  "($(px 16 14) / $(px 18 16))"
key Escape
wait_exit 30
check "Escape ends the watch" "$([ "$status" -eq 0 ]; echo $?)" "(status $status)"

# 4. Files that are no recording: a message and status 1, before any window.
printf '# quilzold replay\n10 20 z\n30 4x0 left\n' > damaged.txt
head -c 3000 /dev/urandom > noise.bin
printf '# quilzold replay\n# score 5\n' > empty.txt
for bad in damaged.txt:"damaged or not a recording: line 3" noise.bin:"not a recording" \
           empty.txt:"not a recording (it holds no keys)" missing.txt:"No such file"; do
  file=${bad%%:*} says=${bad#*:}
  ./quilzold --watch "$file" > /dev/null 2> bad.err
  status=$?
  check "$file: status 1 and the reason" \
    "$([ "$status" -eq 1 ] && grep -qF "quilzold: $file: " bad.err && grep -qF "$says" bad.err; echo $?)" \
    "(status $status: $(head -c 200 bad.err))"
done

finish
