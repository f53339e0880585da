# Shared by the shell-script tests (sourced): results counted by check and
# summed up by finish, and waiting for a started program ($pid) to end.

fails=0 passes=0
check() { # name, condition result (0 = ok), detail
  if [ "$2" -eq 0 ]; then passes=$((passes + 1)); echo "ok   $1"
  else fails=$((fails + 1)); echo "FAIL $1 ${3:-}"; fi
}

finish() {
  echo "$passes passed, $fails failed"
  [ "$fails" -eq 0 ]
}

# Waits for $pid to end; sets status (124 = still running after the given
# seconds, then killed).
wait_exit() {
  status=124
  for _ in $(seq $(($1 * 10))); do
    if ! kill -0 "$pid" 2>/dev/null; then wait "$pid"; status=$?; return; fi
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
}
