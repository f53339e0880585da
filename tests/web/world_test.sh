#!/usr/bin/env bash
# The page served by the world ranking server: builds the page (scripts/web.sh,
# into WEB_DIR, shared with WebPage), starts quilzold-rankd on a free port with
# the page at /play/ and an SQLite file, and runs world_test.mjs against it:
# a scripted game sent from the page, verified and on the board, then watched.
# Skips (77) where emscripten, Chromium, node or npm is missing.
# Usage: world_test.sh SOURCE_DIR WEB_DIR DIST_DIR QUILZOLD_RANKD
set -u
src=$1 webdir=$2 dist=$3 rankd=$4
. "$src/tests/web/web_lib.sh"
web_prepare "$src" "$webdir" "$dist"

work=$(mktemp -d)
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# The site: the page, and the reference game's script for ?script= (the
# server serves only the files its folder holds when it starts).
cp -r "$webdir/dist" "$work/site"
cp "$src/tests/replay/game_script.txt" "$work/site/script.txt"
"$rankd" --listen 127.0.0.1:0 --db "sqlite:$work/world.db" --web "$work/site" --workers 1 --rate 0 \
  2> "$work/rankd.log" &
pid=$!
port=""
for _ in $(seq 600); do
  port=$(sed -n 's|.*listening on http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$work/rankd.log")
  [ -n "$port" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
[ -n "$port" ] || { cat "$work/rankd.log"; echo "FAIL quilzold-rankd did not start"; exit 1; }

# A plain static server for the same page: no API, so none of the world
# ranking's part may show.
node "$src/tests/web/world_test.mjs" "$webdir/npm" "http://127.0.0.1:$port" "$work/site" "${QZ_WORLD_PICTURES:-$webdir/pictures}"
status=$?

kill -TERM "$pid"
wait "$pid"
stopped=$?
pid=""
if [ "$stopped" -ne 0 ]; then
  echo "FAIL quilzold-rankd exited with $stopped on SIGTERM"
  status=1
fi
[ "$status" -ne 0 ] && tail -n 20 "$work/rankd.log"
exit $status
