#!/usr/bin/env bash
# Runs the real game on a private Xvfb screen and prints the frames it presented
# per second and the CPU seconds it used per wall-clock second (the whole
# process, and apart the renderer's own threads).
# Usage: frame_rate_bench.sh QUILZOLD SWAP_COUNTER_SO DIST_DIR [SECONDS] [MODE]
#   MODE free:  the game as it starts, no input (the default)
#   MODE title: no input; measured on the title, after the logo has passed
#   MODE stage: a QUILZOLD_SCRIPT starts a game from the title and keeps the
#               player moving and throwing; measured in the running stage
set -eu
if [ -z "${QZ_IN_XVFB:-}" ]; then
  export QZ_IN_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$0" "$@"
fi
game=$(realpath "$1") counter=$(realpath "$2") dist=$(realpath "$3") seconds=${4:-10} mode=${5:-free}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$game" "$work/quilzold"
for d in image sound music; do [ -d "$dist/$d" ] && ln -s "$dist/$d" "$work/$d"; done
cd "$work"
# The logo runs 240 frames by itself; the title follows.
skip=0 goal="well under 0.1"
case "$mode" in
  free) ;;
  title) skip=300 goal="at most 0.05 on the title" ;;
  stage)
    # Z on the title's first item starts a game; then the player walks left
    # and right across the screen, throwing every 8 frames, for as long as the
    # run lasts (one span per line: FROM TO keys held in drawn frames FROM..TO).
    skip=420 goal="at most 0.15 in a busy stage"
    {
      echo "270 270 z"
      for ((f = 330; f < 330 + (seconds + 20) * 60; f += 120)); do
        echo "$f $((f + 59)) left"
        echo "$((f + 60)) $((f + 119)) right"
      done
      for ((f = 334; f < 330 + (seconds + 20) * 60; f += 8)); do echo "$f $f z"; done
    } >script.txt
    export QUILZOLD_SCRIPT="$work/script.txt"
    ;;
  *) echo "frame_rate_bench.sh: unknown mode $mode" >&2; exit 2 ;;
esac
SDL_AUDIODRIVER=dummy QZ_SWAP_REPORT="$work/report" QZ_SWAP_SKIP=$skip LD_PRELOAD="$counter" ./quilzold &
pid=$!
sleep "$(awk -v s="$seconds" -v k="$skip" 'BEGIN { print s + k / 60 + 1 }')"
kill -TERM "$pid"
wait "$pid" || true
read -r frames span wall cpu renderer < report
awk -v m="$mode" -v f="$frames" -v s="$span" -v w="$wall" -v c="$cpu" -v r="$renderer" -v g="$goal" 'BEGIN {
  printf "mode:                    %s\n", m
  printf "frames presented:        %d in %.2f s\n", f, s
  printf "frames per second:       %.2f   (expected 60 +- 1)\n", (f - 1) / s
  printf "CPU seconds per second:  %.4f  (goal: %s)\n", c / w, g
  printf "  of which renderer threads: %.4f\n", r / w
}'
