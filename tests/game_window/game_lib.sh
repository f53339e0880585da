# Shared by the real-game test scripts (sourced): a folder holding the game and
# links to its files, results counted by check, starting the game and waiting
# for its end.

# Makes a temporary folder with the game and links to image/, sound/ and music/
# of DIST, and enters it. Usage: game_folder QUILZOLD DIST
game_folder() {
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cp "$1" "$work/quilzold"
  for d in image sound music; do [ -d "$2/$d" ] && ln -s "$2/$d" "$work/$d"; done
  cd "$work" || exit 1
  export SDL_AUDIODRIVER=dummy
}

fails=0 passes=0
check() { # name, condition result (0 = ok), detail
  if [ "$2" -eq 0 ]; then passes=$((passes + 1)); echo "ok   $1"
  else fails=$((fails + 1)); echo "FAIL $1 ${3:-}"; fi
}

# Starts ./quilzold (after an optional command prefix such as env VAR=...), sets
# pid and wid (the window, found by the ASCII part of its title).
start_game() {
  "$@" ./quilzold 2>game.err &
  pid=$!
  wid=""
  for _ in $(seq 200); do
    wid=$(xdotool search --all --pid "$pid" --name 'Ver1\.0' 2>/dev/null | head -n 1)
    [ -n "$wid" ] && break
    sleep 0.05
  done
  # Without a window manager the focus stays where the last game left it.
  [ -n "$wid" ] && xdotool windowfocus "$wid" 2>/dev/null
  return 0
}

wait_exit() { # seconds; sets status (124 = still running, then killed)
  status=124
  for _ in $(seq $(($1 * 10))); do
    if ! kill -0 "$pid" 2>/dev/null; then wait "$pid"; status=$?; return; fi
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
}

finish() {
  echo "$passes passed, $fails failed"
  [ "$fails" -eq 0 ]
}
