#!/usr/bin/env bash
# `cmake --install` into a temporary prefix, then the installed quilzold
# command as a player uses it, on a private Xvfb screen: the per-player folder
# is made, mended and kept, the programs write only there, never under the
# prefix, and the menu entries are valid.
# Usage: install_test.sh BUILD_DIR BINDIR PKGLIBDIR PKGDATADIR DATADIR
#   (the last four as configured, relative to the prefix)
set -u
if [ -z "${QZ_IN_XVFB:-}" ]; then
  export QZ_IN_XVFB=1
  exec "$(dirname "$0")/../with_xvfb.sh" "$0" "$@"
fi
here=$(cd "$(dirname "$0")" && pwd)
. "$here/install_lib.sh"
need_tools cmake xdotool desktop-file-validate

build=$1 bindir=$2 libdir=$3 datadir=$4 sharedir=$5
work=$(mktemp -d)
save_manifest "$build" "$work"
trap 'restore_manifest; chmod -R u+rwX "$work" 2>/dev/null; rm -rf "$work"' EXIT
prefix=$work/prefix
command=$prefix/$bindir/quilzold
if ! cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  echo "FAIL cmake --install"
  exit 1
fi
export SDL_AUDIODRIVER=dummy
export HOME=$work/home
export XDG_DATA_HOME=$work/data
mkdir -p "$HOME"
folder=$XDG_DATA_HOME/quilzold

# 1. What was installed where.
for f in "$bindir/quilzold" "$libdir/quilzold" "$libdir/launcher"; do
  check "$f is a program" "$([ -f "$prefix/$f" ] && [ -x "$prefix/$f" ]; echo $?)"
done
for f in image/title.png image/launcher_bg.png sound/pshot.wav music/v_bgm01.mp3; do
  check "$datadir/$f" "$([ -s "$prefix/$datadir/$f" ]; echo $?)"
done
for f in quilzold quilzold-launcher; do
  icon=$prefix/$sharedir/icons/hicolor/64x64/apps/$f.png
  check "icon $f is a 64x64 PNG" "$(file "$icon" | grep -q 'PNG image data, 64 x 64'; echo $?)"
  entry=$prefix/$sharedir/applications/$f.desktop
  out=$(desktop-file-validate "$entry" 2>&1)
  check "desktop entry $f.desktop is valid" "$([ -f "$entry" ] && [ -z "$out" ]; echo $?)" "$out"
  grep -q "^Icon=$f\$" "$entry"
  check "$f.desktop shows the installed icon" $?
done
grep -q '^Exec=quilzold --play$' "$prefix/$sharedir/applications/quilzold.desktop"
check "the game's entry starts the game" $?
grep -q '^Exec=quilzold$' "$prefix/$sharedir/applications/quilzold-launcher.desktop"
check "the settings entry starts the settings window" $?
if command -v appstreamcli >/dev/null 2>&1; then
  out=$(appstreamcli validate --no-net --override=cid-desktopapp-is-not-rdns=info \
    "$prefix/$sharedir/metainfo/quilzold.metainfo.xml" 2>&1)
  check "AppStream metadata is valid" $? "$out"
fi

# Nothing below is allowed to write under the prefix.
snapshot "$prefix" >"$work/prefix.before"

# 2. First start: the settings window, its start button, the game, Escape.
launcher_game_escape "$command" "the settings window appears" "its start button starts the game in the same process"
check "the player's folder is private" "$([ "$(stat -c %a "$folder")" = 700 ]; echo $?)"
check "disp.ini is in the player's folder" \
  "$([ "$(cat "$folder/disp.ini" 2>/dev/null)" = "$(printf 'FULLSCREEN\t0\nTEXMODE\t0')" ]; echo $?)"
check "ranking.qzr is in the player's folder" "$([ "$(stat -c %s "$folder/ranking.qzr" 2>/dev/null)" = 336 ]; echo $?)"
check "d3dinfo.log is in the player's folder" "$([ -s "$folder/d3dinfo.log" ]; echo $?)"
for name in image sound music; do
  check "$name links to the installed data" \
    "$([ "$(readlink "$folder/$name")" = "$prefix/$datadir/$name" ]; echo $?)"
done
for name in quilzold launcher; do
  check "$name links to the installed program" \
    "$([ "$(readlink "$folder/$name")" = "$prefix/$libdir/$name" ]; echo $?)"
done

# 3. A second start finds the first one's files, and a half-made folder with
# stale links is mended without following them anywhere.
cp "$folder/ranking.qzr" "$work/ranking.first"
touch -d '2001-02-03 04:05:06' "$folder/ranking.qzr"
ranking_time=$(stat -c %Y "$folder/ranking.qzr")
printf 'FULLSCREEN\t0\nTEXMODE\t1\n' >"$folder/disp.ini"
printf 'KEYBOARD_UP\t200\n' >"$folder/key.ini"
mkdir -p "$work/elsewhere"
echo "not the game's" >"$work/elsewhere/keep.txt"
snapshot "$work/elsewhere" >"$work/elsewhere.before"
rm "$folder/sound" "$folder/launcher"
ln -sfn "$work/nowhere" "$folder/image"
ln -sfn "$work/elsewhere" "$folder/music"
start "$command"
find_window ""
check "a mended folder opens the settings window" "$([ -n "$wid" ]; echo $?)" "$(cat "$work/run.err")"
press "$wid" Escape 395 295
wait_exit 10
check "Escape closes the settings window" "$([ "$status" -eq 0 ]; echo $?)" "(status $status)"
check "the ranking is kept" "$(cmp -s "$work/ranking.first" "$folder/ranking.qzr" &&
  [ "$(stat -c %Y "$folder/ranking.qzr")" = "$ranking_time" ]; echo $?)"
check "the settings are kept" \
  "$([ "$(cat "$folder/disp.ini")" = "$(printf 'FULLSCREEN\t0\nTEXMODE\t1')" ]; echo $?)"
check "key.ini is kept" "$([ "$(cat "$folder/key.ini")" = "$(printf 'KEYBOARD_UP\t200')" ]; echo $?)"
for name in image sound music; do
  check "$name is linked again" "$([ "$(readlink "$folder/$name")" = "$prefix/$datadir/$name" ]; echo $?)"
done
check "launcher is linked again" "$([ "$(readlink "$folder/launcher")" = "$prefix/$libdir/launcher" ]; echo $?)"
snapshot "$work/elsewhere" >"$work/elsewhere.after"
check "nothing was written where a stale link pointed" "$(cmp -s "$work/elsewhere.before" "$work/elsewhere.after"; echo $?)"

# 4. --play starts the game itself; a planted ./quilzold is replaced by the
# installed game before anything runs it.
printf '#!/bin/sh\ntouch "%s"\n' "$work/planted-ran" >"$work/planted"
chmod +x "$work/planted"
ln -sfn "$work/planted" "$folder/quilzold"
start "$command" --play
find_window 'Ver1\.0'
check "--play starts the game" "$([ -n "$wid" ]; echo $?)" "$(cat "$work/run.err")"
press "$wid" Escape
wait_exit 10
check "the game ends with exit code 0" "$([ "$status" -eq 0 ]; echo $?)" "(status $status)"
check "a planted program is not run" "$([ ! -e "$work/planted-ran" ]; echo $?)"
check "the game read the kept ranking" "$(! grep -qs 'Ranking Data Error' "$folder/error.log"; echo $?)" \
  "($(cat "$folder/error.log" 2>/dev/null))"
check "the game wrote the kept ranking back" "$(cmp -s "$work/ranking.first" "$folder/ranking.qzr"; echo $?)"

# 5. Without XDG_DATA_HOME, or with a relative one (which desktops treat as
# invalid), the folder is under HOME.
mkdir -p "$work/cwd"
(cd "$work/cwd" && XDG_DATA_HOME=relative exec "$command" --play) 2>"$work/run.err" &
pid=$!
find_window 'Ver1\.0'
check "a relative XDG_DATA_HOME starts the game" "$([ -n "$wid" ]; echo $?)" "$(cat "$work/run.err")"
press "$wid" Escape
wait_exit 10
check "... in ~/.local/share/quilzold" "$([ -s "$HOME/.local/share/quilzold/d3dinfo.log" ]; echo $?)"
check "... and not relative to where it was started" "$([ ! -e "$work/cwd/relative" ]; echo $?)"

# 5b. --watch FILE goes to the game, FILE named from where the command was
# started (the game runs in the player's folder); a damaged file is refused by
# the game before any window, so no display is needed.
printf '1 2 jump\n' >"$work/cwd/bad.txt"
out=$(cd "$work/cwd" && env -u DISPLAY "$command" --watch bad.txt 2>&1)
code=$?
check "--watch passes a file named from here to the game" \
  "$([ "$code" -eq 1 ] && echo "$out" | grep -qF "$(cd "$work/cwd" && pwd -P)/bad.txt: damaged or not a recording: line 1"; echo $?)" \
  "(status $code: $out)"
out=$("$command" --watch 2>&1)
code=$?
check "--watch without a file is refused" "$([ "$code" -eq 2 ]; echo $?)" "(status $code: $out)"

# 6. Folders the command must refuse or leave alone; no display, so whatever
# would start stops at once.
refuse() { # name, expected words on stderr
  out=$(env -u DISPLAY "$command" 2>&1)
  code=$?
  check "$1" "$([ "$code" -eq 1 ] && echo "$out" | grep -q "$2"; echo $?)" "(status $code: $out)"
}
chmod 777 "$folder"
refuse "a folder every user may change is refused" "every user"
chmod 700 "$folder"
if [ "$(id -u)" -eq 0 ]; then
  chown nobody "$folder"
  refuse "another user's folder is refused" "another user"
  chown "$(id -u)" "$folder"
fi
mv "$folder" "$work/moved"
echo "a file of the player's" >"$folder"
refuse "a file in the folder's place is refused" "not a folder"
check "... and kept" "$([ "$(cat "$folder")" = "a file of the player's" ]; echo $?)"
rm "$folder"
mv "$work/moved" "$folder"
rm "$folder/sound"
mkdir "$folder/sound"
echo "mine" >"$folder/sound/mine.wav"
out=$(env -u DISPLAY "$command" 2>&1)
check "a folder of the player's in a link's place is kept" \
  "$([ "$(cat "$folder/sound/mine.wav")" = mine ] && echo "$out" | grep -q "keeping $folder/sound"; echo $?)" "($out)"
out=$("$command" --bogus 2>&1)
code=$?
check "an unknown option is refused" "$([ "$code" -eq 2 ]; echo $?)" "(status $code: $out)"

snapshot "$prefix" >"$work/prefix.after"
diff "$work/prefix.before" "$work/prefix.after" >"$work/prefix.diff"
check "nothing was written under the prefix" $? "$(cat "$work/prefix.diff")"

finish
