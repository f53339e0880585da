#!/usr/bin/env bash
# Soak run of the real game: quilzold-autoplay plays game after game (its keys
# written as an input script on the test backend first, then played by the
# real program in a real window), and each minute this prints the process's
# resident memory, open file descriptors, threads, CPU use and frames per
# second, the frame it is at and the game and stage being played. At the end:
# the results the real game saved in ranking.qzr (saved as each game ends) and
# whether they are the ones the planned games made.
# Runs on a private Xvfb screen, at low priority, with SDL's dummy audio driver.
# Usage: soak.sh QUILZOLD QUILZOLD_AUTOPLAY FRAME_COUNTER_SO DIST_DIR [MINUTES] [SEED] [OUT_DIR]
set -u
if [ -z "${QZ_IN_XVFB:-}" ]; then
  export QZ_IN_XVFB=1
  exec "$(dirname "$0")/../../tests/with_xvfb.sh" "$0" "$@"
fi
here=$(dirname "$(realpath "$0")")
game=$(realpath "$1") autoplay=$(realpath "$2") counter=$(realpath "$3") dist=$(realpath "$4")
minutes=${5:-30} seed=${6:-1}
work=${7:-$(mktemp -d)}
mkdir -p "$work/plan"
for d in image sound music; do [ -d "$dist/$d" ] && ln -sfn "$dist/$d" "$work/$d"; done
cp "$game" "$work/quilzold"
cd "$work" || exit 1
rm -f ranking.qzr plan/ranking.qzr frames.txt

# The games to play: enough frames for the run and a minute more.
frames=$(( (minutes + 1) * 60 * 61 ))
echo "planning $frames frames of play (seed $seed) ..."
(cd plan && nice -n 10 "$autoplay" ../script.txt "$seed" "$frames" 2>../plan.log) || { echo "autoplay failed"; exit 1; }
grep -c 'game .*: stage' plan.log | xargs echo "games planned:"
grep 'game .*: stage' plan.log | sed 's/^quilzold-autoplay: /  /'

# The stage being played at a frame, from the plan's stage lines.
stage_at() {
  awk -v f="$1" '/: frame [0-9]+: game/ { split($3, a, ":"); if (a[1] + 0 <= f) { g = $5; s = $7 } }
    END { if (g != "") printf "game %s stage %s", g, s; else printf "-" }' plan.log
}

QUILZOLD_SCRIPT="$work/script.txt" SDL_AUDIODRIVER=dummy QZ_FRAME_FILE="$work/frames.txt" LD_PRELOAD="$counter" \
  ./quilzold 2>game.err &
pid=$!
tick=$(getconf CLK_TCK)
cpu_of() { awk '{ print $14 + $15 }' "/proc/$pid/stat" 2>/dev/null || echo 0; }
frames_now() { cat frames.txt 2>/dev/null | tr -d '\n' || echo 0; }
printf '%4s %8s %4s %7s %6s %6s %8s  %s\n' min rss_MB fds threads cpu% fps frame playing
last_cpu=$(cpu_of) last_frames=0 last_time=$(date +%s.%N)
for ((m = 1; m <= minutes; m++)); do
  sleep 60
  if ! kill -0 "$pid" 2>/dev/null; then echo "the game ended early"; break; fi
  now=$(date +%s.%N) cpu=$(cpu_of) f=$(frames_now)
  f=${f:-0}
  rss=$(awk '/^VmRSS/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status")
  threads=$(awk '/^Threads/ { print $2 }' "/proc/$pid/status")
  fds=$(ls "/proc/$pid/fd" | wc -l)
  awk -v m="$m" -v r="$rss" -v d="$fds" -v t="$threads" -v c0="$last_cpu" -v c1="$cpu" -v k="$tick" \
    -v f0="$last_frames" -v f1="$f" -v w0="$last_time" -v w1="$now" -v p="$(stage_at "$f")" 'BEGIN {
    printf "%4d %8s %4d %7d %6.1f %6.1f %8d  %s\n", m, r, d, t, 100 * (c1 - c0) / k / (w1 - w0), (f1 - f0) / (w1 - w0), f1, p }'
  last_cpu=$cpu last_frames=$f last_time=$now
done
kill -TERM "$pid" 2>/dev/null
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
wait "$pid"
status=$?
echo "game ended with status $status after $(frames_now) frames"
[ -s game.err ] && { echo "its stderr:"; sed 's/^/  /' game.err; }
[ -s error.log ] && { echo "its error.log:"; sed 's/^/  /' error.log; }
# The results in the saved table that are not the built-in ones, best first.
if [ -f ranking.qzr ]; then
  echo "ranking.qzr: results entered (score, stage):"
  "$here/ranking_results.sh" ranking.qzr
  echo "games the plan finished by that frame (each result above when it made the table):"
  awk -v f="$(frames_now)" '/game [0-9]+: stage/ { split($NF, a, "-"); if (a[2] + 0 <= f) print "  " $0 }' plan.log |
    sed 's/quilzold-autoplay: //'
  reached=$(awk '/: frame [0-9]+: game/ { split($3, a, ":"); if (a[1] + 0 <= f) s = $7 > s ? $7 : s } END { print s + 0 }' \
    f="$(frames_now)" plan.log)
  echo "highest stage reached in the run: $reached"
fi
