# Pieces both installation tests share: reporting, starting a program and
# finding its window on the private Xvfb screen, waiting for its end.
# Sourced by install_test.sh and package_test.sh; check, finish and wait_exit
# come from the scripts' common library.
. "$(dirname "${BASH_SOURCE[0]}")/../support/test_lib.sh"

# Skips the test (CTest's SKIP_RETURN_CODE) when a tool it needs is missing;
# scripts/setup.sh installs them all.
need_tools() {
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "SKIP: $tool is not installed (scripts/setup.sh installs it)"
      exit 77
    fi
  done
}

# Runs a command in the background with its errors in $work/run.err; sets pid.
start() {
  "$@" 2>"$work/run.err" &
  pid=$!
}

# The first visible window of $pid whose name matches $1 (any name when empty);
# sets wid, empty after ten seconds without one.
find_window() {
  wid=""
  for _ in $(seq 100); do
    if [ -n "$1" ]; then
      wid=$(xdotool search --all --onlyvisible --pid "$pid" --name "$1" 2>/dev/null | head -n 1)
    else
      wid=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)
    fi
    [ -n "$wid" ] && return
    kill -0 "$pid" 2>/dev/null || return
    sleep 0.1
  done
}

# Without a window manager keys go where the pointer is, unless a program
# took the focus (the game does) and left it with none when it ended: the
# window gets the focus, and the pointer is parked on a bare spot of it.
press() { # window, key, x, y
  xdotool windowfocus "$1" 2>/dev/null
  xdotool mousemove --window "$1" "${3:-5}" "${4:-5}"
  xdotool key --delay 100 "$2"
}

# Starts the settings window (the command given), clicks its start button, and
# ends the game it becomes with Escape; each step is a check, the first two
# named by the caller.
launcher_game_escape() { # command, name of the window check, name of the game check
  start "$1"
  find_window ""
  check "$2" "$([ -n "$wid" ]; echo $?)" "$(cat "$work/run.err")"
  xdotool mousemove --window "$wid" 145 212 click 1
  find_window 'Ver1\.0'
  check "$3" "$([ -n "$wid" ]; echo $?)" "$(cat "$work/run.err")"
  press "$wid" Escape
  wait_exit 10
  check "Escape ends the game with exit code 0" "$([ "$status" -eq 0 ]; echo $?)" "(status $status)"
}

# Every file under a folder with its type, size, mode, time and link target:
# two listings differ when anything was added, removed or written.
snapshot() {
  find "$1" -printf '%P %y %s %m %T@ %l\n' | sort
}

# Installing writes <build>/install_manifest.txt, which a player's own
# `cmake --install` left there to uninstall by: it is put back afterwards.
save_manifest() { # build dir, work dir
  manifest=$1/install_manifest.txt
  saved_manifest=$2/install_manifest.saved
  if [ -e "$manifest" ]; then cp -p "$manifest" "$saved_manifest"; else saved_manifest=""; fi
}
restore_manifest() {
  if [ -n "$saved_manifest" ]; then cp -p "$saved_manifest" "$manifest"; else rm -f "$manifest"; fi
}
