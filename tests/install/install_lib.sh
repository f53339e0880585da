# Pieces both installation tests share: reporting, starting a program and
# finding its window on the private Xvfb screen, waiting for its end.
# Sourced by install_test.sh and package_test.sh.

fails=0 passes=0
check() { # name, condition result (0 = ok), detail
  if [ "$2" -eq 0 ]; then passes=$((passes + 1)); echo "ok   $1"
  else fails=$((fails + 1)); echo "FAIL $1 ${3:-}"; fi
}

finish() {
  echo "$passes passed, $fails failed"
  [ "$fails" -eq 0 ]
}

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

# Waits for $pid to end; sets status (124 = still running after the given
# seconds, then killed).
wait_exit() {
  status=124
  for _ in $(seq $(($1 * 10))); do
    if ! kill -0 "$pid" 2>/dev/null; then wait "$pid"; status=$?; return; fi
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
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
