#!/usr/bin/env bash
# The real game built with the sanitizers, on a private Xvfb screen with SDL's
# dummy audio: the reference game's script plays unthrottled (F8) for SECONDS
# seconds, then SIGTERM ends it through the normal shutdown. No sanitizer
# report and no leak may show, apart from the drivers' own leaks named in the
# suppressions file.
# Usage: sanitized_window_test.sh QUILZOLD SCRIPT ASSETS_DIR LSAN_SUPPRESSIONS [SECONDS]
set -u
if [ -z "${QZ_IN_XVFB:-}" ]; then
  export QZ_IN_XVFB=1
  exec "$(dirname "$0")/../with_xvfb.sh" "$0" "$@"
fi
game=$1 script=$2 assets=$3 supp=$4 seconds=${5:-40}
. "$(dirname "$0")/../game_window/game_lib.sh"
game_folder "$game" "$assets"
export ASAN_OPTIONS=detect_leaks=1:exitcode=99
export LSAN_OPTIONS=suppressions=$supp:print_suppressions=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:exitcode=98
start_game env QUILZOLD_SCRIPT="$script"
check "window appears" "$([ -n "$wid" ]; echo $?)"
xdotool key F8
sleep "$seconds"
kill -TERM "$pid"
wait_exit 60
check "the game ends cleanly under the sanitizers" "$([ "$status" -eq 0 ]; echo $?)" "(status $status)"
check "no sanitizer report" "$(! grep -q 'Sanitizer\|runtime error' game.err; echo $?)" "$(grep -A 12 'ERROR\|runtime error' game.err | head -n 40)"
check "the ranking was saved" "$([ "$(stat -c %s ranking.qzr 2>/dev/null)" = 336 ]; echo $?)"
finish
