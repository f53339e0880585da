#!/usr/bin/env bash
# The Debian package as CPack makes it: its control fields, that its Depends
# names the package of every library the programs link, lintian without
# errors, and the game started from the package unpacked into a temporary
# root, on a private Xvfb screen.
# Usage: package_test.sh BUILD_DIR BINDIR PKGLIBDIR PKGDATADIR DATADIR
#   (the last four as configured, relative to the prefix)
set -u
if [ -z "${QZ_IN_XVFB:-}" ]; then
  export QZ_IN_XVFB=1
  exec "$(dirname "$0")/../with_xvfb.sh" "$0" "$@"
fi
here=$(cd "$(dirname "$0")" && pwd)
. "$here/install_lib.sh"
need_tools cpack dpkg dpkg-deb dpkg-shlibdeps lintian readelf ldd xdotool desktop-file-validate

build=$1 bindir=$2 libdir=$3 datadir=$4 sharedir=$5
work=$(mktemp -d)
save_manifest "$build" "$work"
trap 'restore_manifest; rm -rf "$work"' EXIT
if ! (cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/pkg" -G DEB) >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL cpack -G DEB"
  exit 1
fi
deb=$(ls "$work"/pkg/quilzold_*.deb 2>/dev/null | head -n 1)
check "cpack makes quilzold_*.deb" "$([ -f "$deb" ]; echo $?)" "$(ls "$work/pkg")"
[ -f "$deb" ] || { finish; exit 1; }

# 1. Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
check "Package: quilzold" "$([ "$(field Package)" = quilzold ]; echo $?)"
check "Architecture is this machine's" "$([ "$(field Architecture)" = "$(dpkg --print-architecture)" ]; echo $?)" \
  "($(field Architecture))"
check "Section: games" "$([ "$(field Section)" = games ]; echo $?)"
# The package names in Depends, without versions and alternatives marks.
depends=$(field Depends | tr ',|' '\n\n' | sed -e 's/(.*)//' -e 's/ //g' -e 's/:any$//' | sort -u)
echo "Depends: $(field Depends)"

# 2. Every library either program links comes from a package that Depends
# names; the font, OpenGL and Cairo (the message box's), which the game opens
# at run time, are named too.
root=$work/root
dpkg-deb -x "$deb" "$root"
owner() { # library path -> the package that installed it (merged /usr or not)
  for p in "$1" "/usr$1" "${1#/usr}" "$(readlink -f "$1")"; do
    found=$(dpkg -S "$p" 2>/dev/null | head -n 1 | sed -e 's/:.*//' -e 's/,.*//')
    [ -n "$found" ] && { echo "$found"; return; }
  done
}
for program in quilzold launcher; do
  elf=$root/usr/$libdir/$program
  needed=$(readelf -d "$elf" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  check "$program links libraries" "$([ -n "$needed" ]; echo $?)"
  for soname in $needed; do
    path=$(ldd "$elf" | awk -v s="$soname" '$1 == s && $3 ~ /^\// { print $3; exit }')
    pkg=$(owner "$path")
    check "$program's $soname ($pkg) is in Depends" \
      "$([ -n "$pkg" ] && echo "$depends" | grep -qx -- "$pkg"; echo $?)"
  done
done
for pkg in fonts-ipafont-gothic libgl1 libcairo2; do
  check "$pkg is in Depends" "$(echo "$depends" | grep -qx -- "$pkg"; echo $?)"
done

# 3. Contents.
for f in "$bindir/quilzold" "$libdir/quilzold" "$libdir/launcher"; do
  check "/usr/$f is a program" "$([ -f "$root/usr/$f" ] && [ -x "$root/usr/$f" ]; echo $?)"
done
for f in "$datadir/image/title.png" "$datadir/sound/pshot.wav" "$datadir/music/v_bgm01.mp3" \
    "$sharedir/doc/quilzold/copyright" "$sharedir/doc/quilzold/changelog.gz" \
    "$sharedir/man/man6/quilzold.6.gz" "$sharedir/icons/hicolor/64x64/apps/quilzold.png" \
    "$sharedir/icons/hicolor/64x64/apps/quilzold-launcher.png"; do
  check "/usr/$f" "$([ -s "$root/usr/$f" ]; echo $?)"
done
out=$(desktop-file-validate "$root/usr/$sharedir"/applications/*.desktop 2>&1)
check "desktop entries are valid" "$([ -z "$out" ]; echo $?)" "$out"

# 4. lintian: every finding is shown; errors fail.
lintian --fail-on error --display-info "$deb" >"$work/lintian.txt" 2>&1
status=$?
sed 's/^/lintian: /' "$work/lintian.txt"
check "lintian finds no error" "$status"

# 5. The unpacked package runs: the settings window starts the game, which
# writes into the player's folder only.
export SDL_AUDIODRIVER=dummy HOME=$work/home XDG_DATA_HOME=$work/data
folder=$XDG_DATA_HOME/quilzold
snapshot "$root" >"$work/root.before"
launcher_game_escape "$root/usr/$bindir/quilzold" "the unpacked settings window appears" "it starts the unpacked game"
check "the game ran on the unpacked programs" \
  "$([ "$(readlink "$folder/quilzold")" = "$root/usr/$libdir/quilzold" ]; echo $?)"
check "... and data" "$([ "$(readlink "$folder/image")" = "$root/usr/$datadir/image" ]; echo $?)"
check "disp.ini is in the player's folder" "$([ -s "$folder/disp.ini" ]; echo $?)"
check "d3dinfo.log is in the player's folder" "$([ -s "$folder/d3dinfo.log" ]; echo $?)"
snapshot "$root" >"$work/root.after"
diff "$work/root.before" "$work/root.after" >"$work/root.diff"
check "nothing was written into the unpacked package" $? "$(cat "$work/root.diff")"

finish
