#!/usr/bin/env bash
# Start-up of the real game on a private Xvfb screen: the wall-clock and CPU
# milliseconds from the start of the process to its first presented frame (the
# loading scene's, after every image is loaded) and to its second (the first
# frame of the maker's logo). Median of RUNS runs (7 by default), each a fresh
# process; a first run, not counted, warms the file cache.
# Usage: startup_bench.sh QUILZOLD SWAP_COUNTER_SO DIST_DIR [OLD_QUILZOLD] [RUNS]
# With OLD_QUILZOLD the two builds run in turn on the same screen and both
# medians are printed.
set -eu
if [ -z "${QZ_IN_XVFB:-}" ]; then
  export QZ_IN_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$0" "$@"
fi
counter=$(realpath "$2") dist=$(realpath "$3") old=${4:-} runs=${5:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$1" "$work/new"
[ -n "$old" ] && cp "$old" "$work/old"
for d in image sound music; do [ -d "$dist/$d" ] && ln -s "$dist/$d" "$work/$d"; done
cd "$work"

# One start of a build; appends "first-wall first-cpu logo-wall logo-cpu" (ms).
run() {
  rm -f report
  (
    export SDL_AUDIODRIVER=dummy QZ_SWAP_REPORT="$work/report" QZ_START_FRAMES=2 LD_PRELOAD="$counter"
    export QZ_START_US=${EPOCHREALTIME/./}
    exec "./$1"
  ) >/dev/null 2>&1 || true
  if [ -s report ]; then cat report >>"$1.runs"; else echo "startup_bench.sh: $1 presented no frame" >&2; fi
}

median() { # column of a runs file
  awk -v c="$2" '{ print $c }' "$1" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

report() { # name file
  printf '%s\n' "$1"
  printf '  to the first frame:      %s ms wall, %s ms CPU\n' "$(median "$2" 1)" "$(median "$2" 2)"
  printf '  to the first logo frame: %s ms wall, %s ms CPU   (goal: 300 ms wall, 150 ms CPU)\n' \
    "$(median "$2" 3)" "$(median "$2" 4)"
  printf '  runs (logo frame, wall/CPU ms): %s\n' "$(awk '{ printf "%s/%s ", $3, $4 }' "$2")"
}

sides=new
[ -n "$old" ] && sides="old new"
for side in $sides; do run "$side"; done
rm -f ./*.runs
for ((i = 0; i < runs; ++i)); do
  for side in $sides; do run "$side"; done
done
[ -n "$old" ] && report "old build ($old), median of $runs:" old.runs
report "new build, median of $runs:" new.runs
