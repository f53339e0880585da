#!/usr/bin/env bash
# Runs a command on a private Xvfb screen of its own. Xvfb picks a free display
# number itself (-displayfd), so tests running side by side never share a
# screen, a keyboard focus or a server reset. QZ_XVFB_SCREEN sets its size
# (1280x1024x24 unless set). The screen makes no key repeats (-r): a test's
# key is down from its press to its release, however late a loaded machine
# sends the release. With repeats, a release later than the server's repeat
# delay (660 ms) adds presses, and a toggle such as F4 flips back. A test of
# repeats themselves sets QZ_XVFB_REPEATS=1.
# Usage: with_xvfb.sh COMMAND [ARGS...]
set -u
numfile=$(mktemp)
repeats=-r
[ "${QZ_XVFB_REPEATS:-}" = 1 ] && repeats=""
Xvfb -displayfd 3 -screen 0 "${QZ_XVFB_SCREEN:-1280x1024x24}" $repeats -noreset -nolisten tcp 3>"$numfile" 2>/dev/null &
server=$!
for _ in $(seq 200); do
  [ -s "$numfile" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.05
done
number=$(head -n 1 "$numfile")
rm -f "$numfile"
if [ -z "$number" ]; then
  echo "with_xvfb: Xvfb did not start" >&2
  kill "$server" 2>/dev/null
  exit 1
fi
export DISPLAY=":$number"
"$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit "$status"
