#!/usr/bin/env bash
# The title menu in the player's language: the real game under an English, a
# Japanese and the C locale, each the same scripted frame of the title. English
# shows its own menu rows; Japanese and C show the original, pixel for pixel;
# nothing outside the menu and the key line under it changes. The pictures
# stay in ARTEFACTS.
# Usage: language_test.sh QUILZOLD DIST_DIR ARTEFACTS
set -u
if [ -z "${QZ_IN_XVFB:-}" ]; then
  export QZ_IN_XVFB=1
  exec "$(dirname "$0")/../with_xvfb.sh" "$0" "$@"
fi

game=$1 dist=$2 artefacts=$3
mkdir -p "$artefacts"
. "$(dirname "$0")/game_lib.sh"
game_folder "$game" "$dist"

# Nothing is pressed before the picture: the title shows from frame 242.
printf '# the title, untouched\n900 900 down\n' > script.txt
for lang in en_US.UTF-8 ja_JP.UTF-8 C; do
  shot="$artefacts/title_$lang.png"
  rm -f "$shot"
  start_game env LANG="$lang" QUILZOLD_SCRIPT=script.txt QUILZOLD_SHOTS="300:$shot"
  for _ in $(seq 200); do [ -s "$shot" ] && break; sleep 0.1; done
  kill -TERM "$pid" 2>/dev/null
  wait_exit 10
  check "the title under LANG=$lang is pictured" "$([ -s "$shot" ]; echo $?)"
done

# Differing pixels between two pictures, in an area (geometry WxH+X+Y).
differ() { # a b geometry
  /usr/bin/convert "$1" -crop "$3" +repage a.png && /usr/bin/convert "$2" -crop "$3" +repage b.png &&
    /usr/bin/compare -metric AE a.png b.png null: 2>&1 | cut -d' ' -f1
}
en="$artefacts/title_en_US.UTF-8.png" ja="$artefacts/title_ja_JP.UTF-8.png" c="$artefacts/title_C.png"
# The menu's items are drawn at x 208, y 296-376, 256 pixels wide.
n=$(differ "$c" "$ja" 640x480+0+0)
check "C shows the original Japanese title" "$([ "$n" = 0 ]; echo $?)" "($n pixels differ)"
n=$(differ "$en" "$ja" 256x80+208+296)
check "English shows its own menu rows" "$([ "${n:-0}" -gt 500 ]; echo $?)" "($n pixels differ)"
n=$(differ "$en" "$ja" 640x296+0+0)
check "the title picture above the menu is the same" "$([ "$n" = 0 ]; echo $?)" "($n pixels differ)"
# Below the menu only the line naming the keys (y 392-426) has words.
n=$(differ "$en" "$ja" 640x36+0+392)
check "the key line under the menu has its own words" "$([ "${n:-0}" -gt 200 ]; echo $?)" "($n pixels differ)"
n=$(( $(differ "$en" "$ja" 640x16+0+376) + $(differ "$en" "$ja" 640x52+0+428) ))
check "and the rest below the menu is the same" "$([ "$n" = 0 ]; echo $?)" "($n pixels differ)"
finish
