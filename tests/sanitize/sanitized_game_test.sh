#!/usr/bin/env bash
# The recorded reference game on the test backend, built with the sanitizers:
# its 12968 frames (logo, title, four stages, the game over with its save, the
# ranking, quitting and the shutdown) must end cleanly (no sanitizer report, no
# leak) and trace the same frames as the reference.
# Usage: sanitized_game_test.sh QUILZOLD_REPLAY REFERENCE_DIR ASSETS_DIR LSAN_SUPPRESSIONS
set -u
replay=$1 refs=$2 assets=$3 supp=$4
. "$(dirname "$0")/../support/test_lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
for d in image sound music; do [ -d "$assets/$d" ] && ln -s "$assets/$d" "$d"; done
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:exitcode=99:strict_string_checks=1:detect_stack_use_after_return=1
export LSAN_OPTIONS=suppressions=$supp:print_suppressions=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:exitcode=98
"$replay" "$refs/game_script.txt" 100000 > trace.txt 2> sanitizer.txt
status=$?
check "the sanitized game ends cleanly" "$([ "$status" -eq 0 ]; echo $?)" "(status $status)"
check "no sanitizer report" "$(! grep -q 'Sanitizer\|runtime error' sanitizer.txt; echo $?)" \
  "$(head -n 30 sanitizer.txt)"
check "$(wc -l < trace.txt) frames traced as in the reference" "$(cmp -s "$refs/reference_trace.txt" trace.txt; echo $?)"
check "the saved ranking as in the reference" "$(cmp -s "$refs/reference_ranking.qzr" ranking.qzr; echo $?)"
finish
