#!/usr/bin/env bash
# The benchmarks: engine and parser against library calls, the batch run against a floor
# program, records per second, and the window's start against a bare tab window. Every figure
# but the records per second is a ratio of two measurements taken in this run, on one core.
set -euo pipefail
build=$(cd "${1:-build-bench}" && pwd)
rows=${BENCH_ROWS:-1000000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
core="taskset -c 0"
command -v taskset >/dev/null || core=""
measure="$build/bench/measure"
status=0

echo "== Engine and parser"
$core "$build/bench/micro_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_min_time=0.2 || status=1

echo
echo "== Batch: $rows rows"
# Every cell, with realistic inputs; numbers as a window user types them.
awk -v n="$rows" 'BEGIN {
  srand(1);
  print "site,range,acc,dir,f,h,h2,a,d,asl,alpha,obw,eirp";
  for (i = 0; i < n; i++) {
    r = 1 + i % 3; a = 1 + int(i / 3) % 4; d = 1 + int(i / 12) % 3;
    if (a == 2 && d == 3) d = 2;
    printf "S%d,%d,%d,%d,%.1f,%.2f,%.2f,%.2f,%.1f,-%.1f,%.1f,%.1f,%d\n", i, r, a, d,
      400 + rand() * 1600, 3 + rand() * 40, 3 + rand() * 30, rand() * 20, 1 + rand() * 200,
      rand() * 30, rand() * 15, 2 + rand() * 20, int(rand() * 100000);
  }
}' > "$work/sites.csv"
# Best of five, each run of ours followed by one of the floor's, so that a change in the
# machine's speed falls on both: prints "seconds kib" for each of the two commands.
run_ours() { $core "$measure" "$build/cli/kestrel-eirp" --batch "$work/sites.csv" || true; }
run_floor() { $core "$measure" "$build/bench/batch_floor" "$work/sites.csv"; }
best_pair() {
  local a="" b="" line
  for _ in 1 2 3 4 5; do
    line=$(run_ours)
    if [ -z "$a" ] || awk -v x="${line% *}" -v y="${a% *}" 'BEGIN { exit !(x < y) }'; then a=$line; fi
    line=$(run_floor)
    if [ -z "$b" ] || awk -v x="${line% *}" -v y="${b% *}" 'BEGIN { exit !(x < y) }'; then b=$line; fi
  done
  echo "$a"
  echo "$b"
}
pair=$(best_pair)
ours=$(echo "$pair" | sed -n 1p)
floor=$(echo "$pair" | sed -n 2p)
head -n $((rows / 10 + 1)) "$work/sites.csv" > "$work/tenth.csv"
tenth=$($core "$measure" "$build/cli/kestrel-eirp" --batch "$work/tenth.csv") || true
awk -v o="$ours" -v f="$floor" -v t="$tenth" -v n="$rows" 'BEGIN {
  split(o, a, " "); split(f, b, " "); split(t, c, " ");
  rate = n / a[1]; ratio = a[1] / b[1];
  printf "kestrel-eirp --batch: %.3f s, %.2f million rows/s  (target >= 2)  %s\n", a[1], rate / 1e6, (rate >= 2e6 ? "met" : "MISSED");
  printf "floor program:        %.3f s\n", b[1];
  printf "batch / floor:        %.2f x  (target <= 2.0)  %s\n", ratio, (ratio <= 2 ? "met" : "MISSED");
  printf "peak memory: %d KiB for %d rows, %d KiB for a tenth of them (streaming)\n", a[2], n, c[2];
  exit !(rate >= 2e6 && ratio <= 2);
}' || status=1

echo
echo "== Batch memory with wide rows (bounded by bytes as well as rows)"
# Rows of 10 kB and of 60 kB: peak memory must stay below 64 MiB plus a few longest records.
wide_rows() { # WIDTH COUNT
  awk -v w="$1" -v n="$2" 'BEGIN {
    pad = "x"; while (length(pad) < w) pad = pad pad; pad = substr(pad, 1, w);
    print "site,range,acc,dir,h";
    for (i = 0; i < n; i++) printf "%s%d,1,1,1,12\n", pad, i;
  }'
}
wide_rows 10000 17000 > "$work/wide10k.csv"
wide_rows 60000 4000 > "$work/wide60k.csv"
for file in wide10k wide60k; do
  for jobs in 1 4; do
    line=$("$measure" "$build/cli/kestrel-eirp" --batch "$work/$file.csv" --jobs "$jobs") || true
    awk -v l="$line" -v f="$file" -v j="$jobs" 'BEGIN {
      split(l, a, " "); limit = 64 * 1024 + 4 * 60;
      printf "%s, --jobs %d: peak %d KiB  (target < %d KiB)  %s\n", f, j, a[2], limit, (a[2] < limit ? "met" : "MISSED");
      exit !(a[2] < limit);
    }' || status=1
  done
done
rm -f "$work/wide10k.csv" "$work/wide60k.csv"

echo
echo "== Records: a typical one-page record, painted in memory and written to a file"
pictures="$build/pictures"
if [ ! -d "$pictures" ]; then
  echo "(no $pictures: the window is not built, so the records are painted without pictures)"
  pictures="$work"
fi
records=$(QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work" $core "$build/bench/record_bench" \
  "$pictures" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_min_time=1 2>/dev/null | grep '_median')
echo "$records"
echo "$records" | awk '/^written_median/ {
  for (i = 1; i <= NF; i++) if ($i ~ /^items_per_second=/) { v = $i; sub(/items_per_second=/, "", v); }
  rate = v + 0; if (v ~ /k\/s$/) rate *= 1000;
  printf "records written: %.0f per second on one core  (target >= 50)  %s\n", rate, (rate >= 50 ? "met" : "MISSED");
  found = 1; exit !(rate >= 50);
} END { if (!found) exit 1 }' || status=1

if [ -x "$build/bench/window_start" ]; then
  echo
  echo "== Window start (offscreen), best of eleven, taking turns"
  # On a desktop-sized screen: the offscreen default is narrower than the window, which
  # would then start scrolled.
  screens="$(cd "$(dirname "$0")/.." && pwd)/window/tests/screens.json"
  export QT_QPA_PLATFORM="offscreen:configfile=$screens" XDG_RUNTIME_DIR="$work"
  # The two windows take turns, so that a change in the machine's speed falls on both.
  declare -A best_time best_mem best_inner
  for _ in $(seq 1 11); do
    for mode in bare form1; do
      line=$($core "$measure" "$build/bench/window_start" "$mode")
      t=${line% *}; m=${line#* }
      i=$($core "$build/bench/window_start" "$mode" 2>/dev/null)
      if [ -z "${best_time[$mode]:-}" ] || awk -v x="$t" -v y="${best_time[$mode]}" 'BEGIN { exit !(x < y) }'; then best_time[$mode]=$t; fi
      if [ -z "${best_mem[$mode]:-}" ] || [ "$m" -lt "${best_mem[$mode]}" ]; then best_mem[$mode]=$m; fi
      if [ -z "${best_inner[$mode]:-}" ] || awk -v x="$i" -v y="${best_inner[$mode]}" 'BEGIN { exit !(x < y) }'; then best_inner[$mode]=$i; fi
    done
  done
  time_bare=${best_time[bare]} time_form1=${best_time[form1]}
  mem_bare=${best_mem[bare]} mem_form1=${best_mem[form1]}
  inner_bare=${best_inner[bare]} inner_form1=${best_inner[form1]}
  awk -v tb="$time_bare" -v tf="$time_form1" -v mb="$mem_bare" -v mf="$mem_form1" \
      -v ib="$inner_bare" -v if_="$inner_form1" 'BEGIN {
    rt = tf / tb; rm = mf / mb;
    printf "process start to first paint: Form1 %.1f ms, bare %.1f ms: %.2f x  (target <= 1.3)  %s\n", tf * 1000, tb * 1000, rt, (rt <= 1.3 ? "met" : "MISSED");
    printf "peak memory: Form1 %d KiB, bare %d KiB: %.2f x  (target <= 1.3)  %s\n", mf, mb, rm, (rm <= 1.3 ? "met" : "MISSED");
    printf "built and painted, without the application start: Form1 %.1f ms, bare %.1f ms\n", if_, ib;
    exit !(rt <= 1.3 && rm <= 1.3);
  }' || status=1
fi
exit $status
