#!/usr/bin/env bash
# Runs the real game on a private Xvfb screen and prints the frames it presented
# per second and the CPU seconds it used per wall-clock second (the whole
# process, and apart the renderer's own threads).
# Usage: frame_rate_bench.sh QUILZOLD SWAP_COUNTER_SO DIST_DIR [SECONDS] [MODE] [OLD_QUILZOLD] [RUNS]
#   MODE free:  the game as it starts, no input (the default)
#   MODE title: no input; measured on the title, after the logo has passed
#   MODE stage: a QUILZOLD_SCRIPT starts a game from the title and keeps the
#               player moving and throwing; measured in the running stage
# With OLD_QUILZOLD (another build of the game) the two run in turn, old then
# new, RUNS times (3 by default) on the same screen, and each one's median is
# printed with the ratio new/old: the machine's load then weighs on both.
set -eu
if [ -z "${QZ_IN_XVFB:-}" ]; then
  export QZ_IN_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$0" "$@"
fi
counter=$(realpath "$2") dist=$(realpath "$3") seconds=${4:-10} mode=${5:-free}
old=${6:-} runs=${7:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$1" "$work/new"
[ -n "$old" ] && cp "$old" "$work/old"
for d in image sound music; do [ -d "$dist/$d" ] && ln -s "$dist/$d" "$work/$d"; done
cd "$work"
# The logo runs 240 frames by itself; the title follows.
skip=0 goal="well under 0.1"
case "$mode" in
  free) ;;
  title) skip=300 goal="at most 0.03 on the title" ;;
  stage)
    # Z on the title's first item starts a game; then the player walks left
    # and right across the screen, throwing every 8 frames, for as long as the
    # run lasts (one span per line: FROM TO keys held in drawn frames FROM..TO).
    skip=420 goal="at most 0.08 in a busy stage"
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

# One run of a build; appends "fps cpu renderer" to the file named after it.
run() {
  rm -f report ranking.qzr
  SDL_AUDIODRIVER=dummy QZ_SWAP_REPORT="$work/report" QZ_SWAP_SKIP=$skip LD_PRELOAD="$counter" "./$1" &
  local pid=$!
  sleep "$(awk -v s="$seconds" -v k="$skip" 'BEGIN { print s + k / 60 + 1 }')"
  kill -TERM "$pid"
  wait "$pid" || true
  read -r frames span wall cpu renderer < report
  awk -v f="$frames" -v s="$span" -v w="$wall" -v c="$cpu" -v r="$renderer" \
    'BEGIN { printf "%.2f %.4f %.4f %d %.2f\n", (f - 1) / s, c / w, r / w, f, s }' >>"$1.runs"
}

median() { # column of a runs file
  awk -v c="$2" '{ print $c }' "$1" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

report() { # name file
  printf '%s\n' "$1"
  printf '  frames per second:       %s   (expected 60 +- 1; runs: %s)\n' "$(median "$2" 1)" \
    "$(awk '{ printf "%s ", $1 }' "$2")"
  printf '  CPU seconds per second:  %s  (goal: %s; runs: %s)\n' "$(median "$2" 2)" "$goal" \
    "$(awk '{ printf "%s ", $2 }' "$2")"
  printf '    of which renderer threads: %s\n' "$(median "$2" 3)"
}

echo "mode: $mode, $seconds s measured per run"
if [ -z "$old" ]; then
  run new
  read -r fps cpu renderer frames span < new.runs
  printf 'frames presented:        %d in %.2f s\n' "$frames" "$span"
  printf 'frames per second:       %s   (expected 60 +- 1)\n' "$fps"
  printf 'CPU seconds per second:  %s  (goal: %s)\n' "$cpu" "$goal"
  printf '  of which renderer threads: %s\n' "$renderer"
  exit 0
fi
for ((i = 0; i < runs; ++i)); do
  run old
  run new
done
report "old build ($old), median of $runs:" old.runs
report "new build, median of $runs:" new.runs
awk -v a="$(median old.runs 2)" -v b="$(median new.runs 2)" \
  'BEGIN { printf "ratio new/old of the median CPU seconds per second: %.2f\n", b / a }'
