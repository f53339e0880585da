# Shared by the real-game test scripts (sourced): a folder holding the game and
# links to its files, and starting the game; check, finish and wait_exit come
# from the scripts' common library.
. "$(dirname "${BASH_SOURCE[0]}")/../support/test_lib.sh"

# Makes a temporary folder with the game and links to image/, sound/ and music/
# of DIST, and enters it; the C locale. Usage: game_folder QUILZOLD DIST
game_folder() {
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cp "$1" "$work/quilzold"
  for d in image sound music; do [ -d "$2/$d" ] && ln -s "$2/$d" "$work/$d"; done
  cd "$work" || exit 1
  export SDL_AUDIODRIVER=dummy
  # The designed Japanese texts, whatever the machine's locale; a test that
  # wants another language says so.
  unset LANGUAGE LC_ALL LC_MESSAGES
  export LANG=C.UTF-8
}

# Releases the keys the tests press. A key that ends a game (Escape, button 1
# on the quit item) can stay held on the server: the game is gone before
# xdotool sends its release to the game's window, so xdotool fails there and
# the release never happens. SDL reports a key held when a window gains the
# focus as pressed, so the next game on this screen would see it: a held
# Escape ends that game at once.
release_keys() {
  xdotool keyup Escape z x c Return space Up Down Left Right F2 F3 F4 F8 p 2>/dev/null
}

# Sets wid to the game's window of process $pid, found by the ASCII part of
# its title; empty when none appeared within 10 s.
find_game_window() {
  wid=""
  for _ in $(seq 200); do
    wid=$(xdotool search --all --pid "$pid" --name 'Ver1\.0' 2>/dev/null | head -n 1)
    [ -n "$wid" ] && break
    sleep 0.05
  done
}

# Starts ./quilzold (after an optional command prefix such as env VAR=...), sets
# pid and wid (the window, found by the ASCII part of its title).
start_game() {
  release_keys
  "$@" ./quilzold 2>game.err &
  pid=$!
  find_game_window
  # Without a window manager the focus stays where the last game left it.
  [ -n "$wid" ] && xdotool windowfocus "$wid" 2>/dev/null
  return 0
}

# Waits until the game has written FILE (a picture QUILZOLD_SHOTS asked for),
# for at most TENTHS tenths of a second; gives up at once when the game is gone.
wait_for_shot() { # FILE TENTHS
  for _ in $(seq "$2"); do
    [ -s "$1" ] && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
