#!/usr/bin/env bash
# Runs the real game on a private Xvfb screen for a while (10 s unless given)
# and prints the frames it presented per second and the CPU seconds it used per
# wall-clock second. Usage: frame_rate_bench.sh QUILZOLD SWAP_COUNTER_SO DIST_DIR [SECONDS]
set -eu
if [ -z "${QZ_IN_XVFB:-}" ]; then
  export QZ_IN_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$0" "$@"
fi
game=$(realpath "$1") counter=$(realpath "$2") dist=$(realpath "$3") seconds=${4:-10}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$game" "$work/quilzold"
for d in image sound music; do [ -d "$dist/$d" ] && ln -s "$dist/$d" "$work/$d"; done
cd "$work"
SDL_AUDIODRIVER=dummy QZ_SWAP_REPORT="$work/report" LD_PRELOAD="$counter" ./quilzold &
pid=$!
sleep "$seconds"
kill -TERM "$pid"
wait "$pid"
read -r frames span wall cpu < report
awk -v f="$frames" -v s="$span" -v w="$wall" -v c="$cpu" 'BEGIN {
  printf "frames presented:        %d in %.2f s\n", f, s
  printf "frames per second:       %.2f   (expected 60 +- 1)\n", (f - 1) / s
  printf "CPU seconds per second:  %.4f  (expected well under 0.1)\n", c / w
}'
