#!/usr/bin/env bash
# Runs each libFuzzer harness for FUZZ_SECONDS (default 300), FUZZ_PARALLEL of them at a
# time (default 1), then prints each one's executions per second. An input that makes a
# harness fail is kept in fuzz/regressions/<harness>/, which `make test` replays.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build-fuzz}" && pwd)
seconds=${FUZZ_SECONDS:-300}
parallel=${FUZZ_PARALLEL:-1}
harnesses=(parse_entry format_eirp csv_reader batch json_string)

run_one() {
  local h=$1
  local work="$build/corpus/$h"
  mkdir -p "$work" "$root/fuzz/regressions/$h"
  # New inputs go to the build's corpus; the committed seeds stay as they are.
  if "$build/fuzz/fuzz_$h" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$root/fuzz/regressions/$h/" \
      "$work" "$root/fuzz/corpus/$h" >"$build/fuzz-$h.log" 2>&1; then
    echo 0 >"$build/fuzz-$h.status"
  else
    echo 1 >"$build/fuzz-$h.status"
  fi
}

echo "Fuzzing ${harnesses[*]} for $seconds s each, $parallel at a time"
for h in "${harnesses[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do
    wait -n || true
  done
  run_one "$h" &
done
wait

status=0
printf '%-12s %12s %10s  %s\n' harness executions 'exec/s' result
for h in "${harnesses[@]}"; do
  log="$build/fuzz-$h.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  if [ "$(cat "$build/fuzz-$h.status")" = 0 ]; then
    result=clean
  else
    result="FAILED (see $log)"
    status=1
  fi
  printf '%-12s %12s %10s  %s\n' "$h" "${runs:-?}" "${rate:-?}" "$result"
done
if [ $status -ne 0 ]; then
  for h in "${harnesses[@]}"; do
    if [ "$(cat "$build/fuzz-$h.status")" != 0 ]; then
      echo "== $h"
      grep -E 'check failed|ERROR|SUMMARY|^  |Test unit written' "$build/fuzz-$h.log" | head -20
    fi
  done
fi
exit $status
