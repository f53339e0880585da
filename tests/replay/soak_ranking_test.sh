#!/usr/bin/env bash
# The soak run's report of the results a saved ranking holds
# (bench/soak/ranking_results.sh): each result entered is one line in its
# place, however many built-in lines it pushed down.
# Usage: soak_ranking_test.sh SOURCE_DIR
set -u
src=$1
. "$src/tests/support/test_lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A ranking file of (score, stage) lines, best first; ranks and check words do
# not matter to the report.
table() {
  local out=$1; shift
  : > "$out"
  for pair in "$@"; do
    for v in 1 "${pair% *}" "${pair#* }" 0; do
      printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((v & 255)) $((v >> 8 & 255)) $((v >> 16 & 255)) $((v >> 24 & 255)))" >> "$out"
    done
  done
  head -c 16 /dev/zero >> "$out"
}
builtin=()
for i in $(seq 0 19); do builtin+=("$((5000 - 200 * i)) $((5 - i / 4))"); done

report() { "$src/bench/soak/ranking_results.sh" "$1"; }
table "$work/defaults.qzr" "${builtin[@]}"
check "the built-in table: no results" "$([ -z "$(report "$work/defaults.qzr")" ]; echo $?)" "($(report "$work/defaults.qzr"))"
table "$work/best.qzr" "9000 7" "${builtin[@]:0:19}"
check "a new best: one line, the first place" "$([ "$(report "$work/best.qzr")" = "  1. 9000 stage 7" ]; echo $?)" \
  "($(report "$work/best.qzr" | head -3 | tr '\n' '|'))"
table "$work/equal.qzr" "${builtin[@]:0:2}" "4800 5" "${builtin[@]:2:17}"
check "a result equal to a built-in line: one line, below it" \
  "$([ "$(report "$work/equal.qzr")" = "  3. 4800 stage 5" ]; echo $?)" "($(report "$work/equal.qzr" | head -3 | tr '\n' '|'))"
check "the reference game's ranking: its one result" \
  "$([ "$(report "$src/tests/replay/reference_ranking.qzr")" = "  17. 1900 stage 3" ]; echo $?)" \
  "($(report "$src/tests/replay/reference_ranking.qzr" | tr '\n' '|'))"
finish
