#!/usr/bin/env bash
# Runs two builds of render_bench in turn on one private Xvfb screen (A B A B
# ...) and prints each one's median frames per second, draw calls per frame and
# the ratio B/A of the medians. Usage: compare.sh OLD_RENDER_BENCH NEW_RENDER_BENCH [FRAMES] [RUNS]
set -eu
if [ -z "${QZ_IN_XVFB:-}" ]; then
  export QZ_IN_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$0" "$@"
fi
old=$1 new=$2 frames=${3:-300} runs=${4:-5}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for ((i = 0; i < runs; ++i)); do
  "$old" "$frames" >>"$out/a"
  "$new" "$frames" >>"$out/b"
done
median() { grep "$1" "$2" | awk -F': ' '{print $2}' | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
for side in a b; do
  name=$([ "$side" = a ] && echo "A (old)" || echo "B (new)")
  printf '%s: frames per second %s (runs: %s); Direct3D draws per frame %s; GL draws per frame %s\n' "$name" \
    "$(median 'frames per second' "$out/$side")" \
    "$(grep 'frames per second' "$out/$side" | awk -F': ' '{printf "%s ", $2}')" \
    "$(median 'Direct3D draw' "$out/$side")" "$(median 'GL draw' "$out/$side")"
done
awk -v a="$(median 'frames per second' "$out/a")" -v b="$(median 'frames per second' "$out/b")" \
  'BEGIN { printf "ratio B/A of the median frames per second: %.2f\n", b / a }'
