#!/usr/bin/env bash
# The results in a saved ranking.qzr that the built-in table does not hold, in
# their places. Each built-in line is matched once, wherever it moved: one
# result entered shows as one line, however many lines it pushed down.
# Usage: ranking_results.sh RANKING_FILE
od -A n -t u4 -w16 -v -N 320 "$1" | awk '
  BEGIN { for (i = 0; i < 20; ++i) builtin[(5000 - 200 * i) " " (5 - int(i / 4))]++ }
  { key = $2 " " $3; if (builtin[key] > 0) builtin[key]--; else printf "  %d. %d stage %d\n", NR, $2, $3 }'
