#!/usr/bin/env bash
# The benchmarks: engine and parser against library calls, the batch run against a floor
# program, a single calculation's start against the command line before records, records per
# second, and the window's start against a bare tab window. Every figure but the records per
# second is a ratio of two measurements taken in this run, on one core.
set -euo pipefail
build=$(cd "${1:-build-bench}" && pwd)
source_dir=$(cd "$(dirname "$0")/.." && pwd)
# The command line as it was before it could write records, built from that commit.
baseline=${BENCH_BASELINE:-635f9224d191f4b7ca505b87547ee00f8a8406b4}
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

# Rows over every cell, with realistic inputs; numbers as a window user types them.
# site_rows COUNT SEED NAME_FORMAT LOWEST_H LOWEST_A HIGHEST_EIRP
site_rows() {
  awk -v n="$1" -v seed="$2" -v name="$3" -v h0="$4" -v a0="$5" -v e="$6" 'BEGIN {
    srand(seed);
    print "site,range,acc,dir,f,h,h2,a,d,asl,alpha,obw,eirp";
    for (i = 0; i < n; i++) {
      r = 1 + i % 3; a = 1 + int(i / 3) % 4; d = 1 + int(i / 12) % 3;
      if (a == 2 && d == 3) d = 2;
      printf name ",%d,%d,%d,%.1f,%.2f,%.2f,%.2f,%.1f,-%.1f,%.1f,%.1f,%d\n", i, r, a, d,
        400 + rand() * 1600, h0 + rand() * 40, 3 + rand() * 30, a0 + rand() * 20, 1 + rand() * 200,
        rand() * 30, rand() * 15, 2 + rand() * 20, int(rand() * e);
    }
  }'
}

echo
echo "== Batch: $rows rows"
site_rows "$rows" 1 "S%d" 3 0 100000 > "$work/sites.csv"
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

echo
echo "== Start of a single calculation, without --record, against the command line before records"
# Today's program against the same sources before records came (built once, from git, in the
# same mode), taking turns 301 times on one core; the medians count. Both run one
# calculation; the record module, and with it Qt, is loaded only for --record.
eirp="$build/cli/kestrel-eirp"
request=(--range 2 --f 900 --acc 3 --dir 2 --h 12 --h2 7 --d 25 --asl 13 --eirp 2000)
before="$build/start-baseline-${baseline:0:12}/cli/kestrel-eirp"
if [ ! -x "$before" ] && git -C "$source_dir" cat-file -e "$baseline^{commit}" 2>/dev/null; then
  echo "(building kestrel-eirp of ${baseline:0:12} once, into ${before%/cli/kestrel-eirp})"
  mkdir -p "$work/baseline"
  git -C "$source_dir" archive "$baseline" | tar -x -C "$work/baseline"
  log="$work/baseline.log"
  { cmake -S "$work/baseline" -B "${before%/cli/kestrel-eirp}" -DCMAKE_BUILD_TYPE=Release \
      -DKESTREL_TESTS=OFF -DKESTREL_WINDOW=OFF &&
    cmake --build "${before%/cli/kestrel-eirp}" --target kestrel-eirp -j"$(($(nproc) < 8 ? $(nproc) : 8))"
  } >"$log" 2>&1 || { cat "$log" >&2; status=1; }
fi
libraries() { # how many libraries a run loads, and how many of them are Qt's
  LD_DEBUG=files "$@" 2>&1 >/dev/null |
    awk '/file=.*\[0\];  (needed by|dynamically loaded)/ { n++; if ($0 ~ /file=libQt6/) q++ }
         END { printf "%d libraries, %d of Qt", n, q }'
}
echo "loaded, single calculation: $(libraries "$eirp" "${request[@]}")"
echo "loaded, with --record:      $(libraries "$eirp" "${request[@]}" --record "$work/start.pdf")"
if [ -x "$before" ]; then
  echo "loaded, before records:     $(libraries "$before" "${request[@]}")"
  for _ in $(seq 1 301); do
    $core "$measure" "$eirp" "${request[@]}" | awk '{ print "now", $1 }'
    $core "$measure" "$before" "${request[@]}" | awk '{ print "before", $1 }'
  done > "$work/starts"
  awk '{ t[$1, ++n[$1]] = $2 }
    function median(k,   i, j, v, m) {
      m = n[k]; for (i = 1; i <= m; i++) v[i] = t[k, i];
      for (i = 2; i <= m; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { x = v[j]; v[j] = v[j - 1]; v[j - 1] = x }
      return v[int((m + 1) / 2)];
    }
    END {
      a = median("now"); b = median("before"); r = a / b;
      printf "single calculation: %.3f ms, before records %.3f ms (medians of 301): %.2f x  (target <= 1.2)  %s\n", a * 1000, b * 1000, r, (r <= 1.2 ? "met" : "MISSED");
      exit !(r <= 1.2);
    }' "$work/starts" || status=1
else
  echo "(no git history with $baseline: the start is not compared; the counts above show that no Qt library is loaded)"
fi

echo
echo "== Records per second of a batch with --records"
# Rows over all cells, each with an EIRP and --solve h, so that every record has verdicts,
# ratios and minimum heights; best of three, in a fresh folder each time.
record_rows=${BENCH_RECORD_ROWS:-300}
site_rows "$record_rows" 2 "Site %d north" 4 1 10000 > "$work/record-sites.csv"
records_rate() { # CORES JOBS: records per second, best of three
  local best="" line
  for _ in 1 2 3; do
    rm -rf "$work/records"
    line=$(XDG_RUNTIME_DIR="$work" taskset -c "$1" "$measure" "$eirp" --batch "$work/record-sites.csv" \
      --solve h --records "$work/records" --jobs "$2") || true
    if [ -z "$best" ] || awk -v x="${line% *}" -v y="$best" 'BEGIN { exit !(x < y) }'; then best=${line% *}; fi
  done
  written=$(find "$work/records" -name '*.pdf' | wc -l)
  [ "$written" = "$record_rows" ] || echo "only $written of $record_rows records written" >&2
  awk -v t="$best" -v n="$record_rows" 'BEGIN { printf "%.1f", n / t }'
}
if command -v taskset >/dev/null; then
  one=$(records_rate 0 1)
  four=$(records_rate 0-3 4)
  awk -v one="$one" -v four="$four" -v n="$record_rows" 'BEGIN {
    printf "%d records, --jobs 1 on one core: %.0f records/s  (target >= 50 per core)  %s\n", n, one, (one >= 50 ? "met" : "MISSED");
    printf "%d records, --jobs 4 on four cores: %.0f records/s, %.0f per core\n", n, four, four / 4;
    exit !(one >= 50);
  }' || status=1
else
  echo "(no taskset: records per second not measured)"
fi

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
