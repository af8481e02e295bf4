#!/usr/bin/env bash
# The benchmarks: engine and parser against library calls, the batch run against a floor
# program, a single calculation's start against the command line before records and against
# a C++ iostream hello, records per second, and the window's start against a bare tab window,
# offscreen and on Xvfb. Every figure but the records per second is a ratio of two
# measurements taken in this run, on one core. The goals come last, in one table; the run
# fails when one is missed.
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

# The goals, one row each, printed together in one table at the end; the run fails when one
# is missed or could not be measured. A section adds its row with one call:
#   goal WHAT MEASURED OP TARGET [UNIT]
# OP is <= or >=; MEASURED empty means not measured; UNIT defaults to x (a ratio).
goals="$work/goals"
: >"$goals"
goal() {
  local verdict
  verdict=$(awk -v v="$2" -v o="$3" -v t="$4" 'BEGIN {
    if (v == "") { print "NOT MEASURED"; exit }
    print ((o == "<=" ? v + 0 <= t + 0 : v + 0 >= t + 0) ? "met" : "MISSED");
  }')
  printf '%s\t%s\t%s %s\t%s\t%s\n' "$1" "${2:--}" "$3" "$4" "${5:-x}" "$verdict" >>"$goals"
  [ "$verdict" = met ] || status=1
}
print_goals() {
  echo
  echo "== Goals"
  awk -F '\t' '{ if (length($1) > w) w = length($1) } END { print w }' "$goals" >"$work/goal-width"
  awk -F '\t' -v w="$(cat "$work/goal-width")" '
    BEGIN { printf "%-" w "s  %12s  %-14s  %s\n", "goal", "measured", "target", "verdict" }
    { printf "%-" w "s  %12s  %-14s  %s\n", $1, $2 " " $4, $3 " " $4, $5 }' "$goals"
}

# medians RUNS FUNCTION...: calls the functions in turn, RUNS rounds, so that a change in the
# machine's speed falls on all of them; each prints "SECONDS ..." (as measure does). Prints
# each function's median seconds, one line each, in the order given. With PICK=best, each
# function's fastest round instead.
medians() {
  local runs=$1 round f line
  shift
  for round in $(seq 1 "$runs"); do
    for f in "$@"; do
      line=$("$f") || true
      echo "$f ${line%% *}"
    done
  done >"$work/turns"
  for f in "$@"; do
    awk -v f="$f" '$1 == f && $2 != "" { print $2 }' "$work/turns" | sort -g |
      awk -v best="${PICK:-}" '{ v[NR] = $1 }
        END { if (NR) print v[best == "best" ? 1 : int((NR + 1) / 2)]; else print "" }'
  done
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a != "" && b > 0) printf "%.2f", a / b }'; }

echo "== Engine and parser"
$core "$build/bench/micro_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_min_time=0.2 || status=1

# Rows of mixed categories as a real sheet holds them: each row fills the cells its
# categories read and leaves the others empty, with f inside its range where it is read
# (range 2), and numbers as a window user types them. One row in NOTE_EVERY fills every
# cell whatever its categories, with f anywhere in 400 - 2 000 MHz, so that the notes on
# values a row does not use (and on f outside range 1 or 3) are measured too; with
# NOTE_EVERY 1 every row does. A site holds PER_SITE transmitters, in rows that follow one
# another, as a sheet lists a mast's sectors.
# site_rows COUNT SEED NAME_FORMAT LOWEST_H LOWEST_A HIGHEST_EIRP NOTE_EVERY PER_SITE
site_rows() {
  awk -v n="$1" -v seed="$2" -v name="$3" -v h0="$4" -v a0="$5" -v e="$6" -v every="$7" \
    -v per="$8" 'BEGIN {
    srand(seed);
    print "site,range,acc,dir,f,h,h2,a,d,asl,alpha,obw,eirp";
    for (i = 0; i < n; i++) {
      r = 1 + i % 3; a = 1 + int(i / 3) % 4; d = 1 + int(i / 12) % 3;
      if (a == 2 && d == 3) d = 2;
      f = sprintf("%.1f", 400 + rand() * 1600); h = sprintf("%.2f", h0 + rand() * 40);
      h2 = sprintf("%.2f", 3 + rand() * 30); aa = sprintf("%.2f", a0 + rand() * 20);
      dd = sprintf("%.1f", 1 + rand() * 200); asl = sprintf("-%.1f", rand() * 30);
      alpha = sprintf("%.1f", rand() * 15); obw = sprintf("%.1f", 2 + rand() * 20);
      eirp = int(rand() * e);
      if (i % every != every - 1) {
        beam = d == 2 || d == 3;
        if (r != 2) f = "";
        if (a != 3) h2 = "";
        if (a != 4) aa = "";
        if (a != 2 && a != 3) dd = "";
        if (!beam) asl = "";
        if (!beam || (a != 1 && a != 4)) { alpha = ""; obw = ""; }
      }
      printf name ",%d,%d,%d,%s,%s,%s,%s,%s,%s,%s,%s,%d\n", int(i / per), r, a, d, f, h, h2, aa, dd, asl,
        alpha, obw, eirp;
    }
  }'
}

echo
echo "== Batch: $rows rows"
site_rows "$rows" 1 "S%d" 3 0 100000 50 3 > "$work/sites.csv"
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
  printf "kestrel-eirp --batch: %.3f s, %.2f million rows/s\n", a[1], n / a[1] / 1e6;
  printf "floor program:        %.3f s\n", b[1];
  printf "batch / floor:        %.2f x\n", a[1] / b[1];
  printf "peak memory: %d KiB for %d rows, %d KiB for a tenth of them (streaming)\n", a[2], n, c[2];
}'
goal "batch, one job, against the floor program" "$(ratio "${ours% *}" "${floor% *}")" "<=" 1.2
goal "batch rows per second, one job" \
  "$(awk -v t="${ours% *}" -v n="$rows" 'BEGIN { if (t > 0) printf "%.2f", n / t / 1e6 }')" ">=" 2 million

echo
echo "== Batch scaling: --jobs N against the parallel floor on N threads"
# Each on N cores (taskset) at a low priority, as the machine is shared; the best of five
# interleaved rounds, as for the one-job batch: on a shared machine whose speed drifts by
# half within a round, a median compares one program in a fast minute with another in a
# slow one, and the fastest round of each is the closest to the machine's own speed.
cores() { # N: the taskset prefix for N cores, empty without taskset
  if command -v taskset >/dev/null; then echo "taskset -c 0-$(($1 - 1))"; fi
}
scaling_jobs="1 2 4 8"
turns=()
for n in $scaling_jobs; do
  eval "ours_$n() { nice \$(cores $n) \"\$measure\" \"\$build/cli/kestrel-eirp\" --batch \"\$work/sites.csv\" --jobs $n || true; }"
  eval "floor_$n() { nice \$(cores $n) \"\$measure\" \"\$build/bench/batch_floor_parallel\" \"\$work/sites.csv\" $n; }"
  turns+=("ours_$n" "floor_$n")
done
# To a regular file rather than /dev/null, and with a site summary, at one job and at 8.
ours_file_8() { MEASURE_STDOUT="$work/out.csv" ours_8; }
floor_file_8() { MEASURE_STDOUT="$work/out.csv" floor_8; }
summary_1() { nice $(cores 1) "$measure" "$build/cli/kestrel-eirp" --batch "$work/sites.csv" \
  --site-summary "$work/summary.csv" || true; }
summary_8() { nice $(cores 8) "$measure" "$build/cli/kestrel-eirp" --batch "$work/sites.csv" \
  --site-summary "$work/summary.csv" --jobs 8 || true; }
# With the compliant heights solved for every row, at one job.
solve_1() { nice $(cores 1) "$measure" "$build/cli/kestrel-eirp" --batch "$work/sites.csv" --solve h || true; }
turns+=(ours_file_8 floor_file_8 summary_1 summary_8 solve_1)
mapfile -t m < <(PICK=best medians 5 "${turns[@]}")
declare -A t=()
for i in "${!turns[@]}"; do t[${turns[$i]}]=${m[$i]}; done
rm -f "$work/out.csv" "$work/summary.csv"
echo "load average while measured: $(cut -d ' ' -f 1-3 /proc/loadavg)"
for n in $scaling_jobs; do
  awk -v n="$n" -v o="${t[ours_$n]}" -v f="${t[floor_$n]}" -v o1="${t[ours_1]}" -v f1="${t[floor_1]}" 'BEGIN {
    printf "--jobs %d: %.3f s, speed-up %.2f; parallel floor %.3f s, speed-up %.2f\n", n, o, o1 / o, f, f1 / f }'
  [ "$n" = 1 ] && continue
  goal "batch speed-up at $n jobs, against the parallel floor's" \
    "$(awk -v o="${t[ours_$n]}" -v f="${t[floor_$n]}" -v o1="${t[ours_1]}" -v f1="${t[floor_1]}" \
      'BEGIN { if (o > 0 && f > 0 && f1 > 0) printf "%.2f", (o1 / o) / (f1 / f) }')" ">=" 0.8
done
awk -v o="${t[ours_file_8]}" -v on="${t[ours_8]}" -v f="${t[floor_file_8]}" -v fn="${t[floor_8]}" 'BEGIN {
  printf "to a regular file, 8 jobs: %.3f s (%.2f x /dev/null); parallel floor %.3f s (%.2f x)\n", o, o / on, f, f / fn }'
# The floor's own slowdown to a file is the allowance; 5 % more is measurement noise.
goal "batch to a file against /dev/null, 8 jobs, against the floor's" \
  "$(awk -v o="${t[ours_file_8]}" -v on="${t[ours_8]}" -v f="${t[floor_file_8]}" -v fn="${t[floor_8]}" \
    'BEGIN { if (on > 0 && f > 0 && fn > 0) printf "%.2f", (o / on) / (f / fn) }')" "<=" 1.05
echo "--site-summary: $(awk -v a="${t[summary_1]}" -v b="${t[summary_8]}" 'BEGIN {
  printf "%.3f s at one job, %.3f s at 8", a, b }')"
goal "batch with --site-summary, one job, against the plain batch" "$(ratio "${t[summary_1]}" "${t[ours_1]}")" "<=" 1.1
goal "batch with --site-summary, 8 jobs, against the plain batch" "$(ratio "${t[summary_8]}" "${t[ours_8]}")" "<=" 1.1
echo "--solve h: $(awk -v a="${t[solve_1]}" 'BEGIN { printf "%.3f s at one job", a }')"
goal "batch with --solve h, one job, against the plain batch" "$(ratio "${t[solve_1]}" "${t[ours_1]}")" "<=" 2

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
    echo "$file, --jobs $jobs: peak ${line#* } KiB"
    goal "batch peak memory, $file rows, --jobs $jobs" "${line#* }" "<=" $((64 * 1024 + 4 * 60)) KiB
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
in_memory=$(echo "$records" | awk '/^written_median/ {
  for (i = 1; i <= NF; i++) if ($i ~ /^items_per_second=/) { v = $i; sub(/items_per_second=/, "", v); }
  rate = v + 0; if (v ~ /k\/s$/) rate *= 1000;
  printf "%.0f", rate;
}')
echo "records written: ${in_memory:-?} per second on one core"
goal "records painted and written, in memory, one core" "$in_memory" ">=" 150 "per s"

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
libraries() { # [LC_ALL=LOCALE] COMMAND...: how many libraries a run loads, of Qt and of ICU
  local locale=${LC_ALL-}
  if [[ $1 == LC_ALL=* ]]; then
    locale=${1#LC_ALL=}
    shift
  fi
  LC_ALL=$locale LD_DEBUG=files "$@" 2>&1 >/dev/null |
    awk '/file=.*\[0\];  (needed by|dynamically loaded)/ {
           n++; if ($0 ~ /file=libQt6/) q++; if ($0 ~ /file=libicu/) u++ }
         END { printf "%d libraries, %d of Qt, %d of ICU", n, q, u }'
}
echo "loaded, single calculation: $(libraries "$eirp" "${request[@]}")"
echo "loaded, with --record:      $(libraries "$eirp" "${request[@]}" --record "$work/start.pdf")"
qt_libraries=$(libraries "$eirp" "${request[@]}" | awk -F ', ' '{ print $2 + 0 }')
goal "Qt libraries a single calculation loads" "$qt_libraries" "<=" 0 libraries
if [ -x "$before" ]; then
  echo "loaded, before records:     $(libraries "$before" "${request[@]}")"
  start_now() { $core "$measure" "$eirp" "${request[@]}"; }
  start_before() { $core "$measure" "$before" "${request[@]}"; }
  mapfile -t m < <(medians 301 start_now start_before)
  echo "single calculation: $(awk -v s="${m[0]}" 'BEGIN { printf "%.3f", s * 1000 }') ms," \
    "before records $(awk -v s="${m[1]}" 'BEGIN { printf "%.3f", s * 1000 }') ms (medians of 301)"
  goal "single calculation start, against before records" "$(ratio "${m[0]}" "${m[1]}")" "<=" 1.2
else
  echo "(no git history with $baseline: the start is not compared; the counts above show that no Qt library is loaded)"
fi

echo
echo "== Start of a single calculation, against a C++ iostream hello"
# The number conventions of C and English are compiled in; ICU is loaded only for another
# named locale. Each locale takes turns with the hello program under the same settings, 301
# times on one core; the medians count.
hello="$build/bench/hello"
single=(--range 1 --acc 1 --dir 1 --h 12)
for locale in C en_US.UTF-8 de_DE.UTF-8; do
  start_hello() { LC_ALL=$locale $core "$measure" "$hello"; }
  start_single() { LC_ALL=$locale $core "$measure" "$eirp" "${single[@]}"; }
  mapfile -t m < <(medians 301 start_hello start_single)
  echo "LC_ALL=$locale: $(awk -v a="${m[1]}" -v b="${m[0]}" 'BEGIN {
    printf "%.3f ms, hello %.3f ms", a * 1000, b * 1000 }'); loaded: $(libraries LC_ALL="$locale" "$eirp" "${single[@]}")"
  case $locale in
    de_*) limit=2.0 ;;
    *) limit=1.3 ;;
  esac
  goal "single calculation start, LC_ALL=$locale, against hello" "$(ratio "${m[1]}" "${m[0]}")" "<=" "$limit"
done
icu_libraries=$(libraries LC_ALL=C "$eirp" "${single[@]}" | awk -F ', ' '{ print $3 + 0 }')
goal "ICU libraries a single calculation loads in the C locale" "$icu_libraries" "<=" 0 libraries

echo
echo "== Records per second of a batch with --records"
# Rows over all cells, each with an EIRP and --solve h, so that every record has verdicts,
# ratios and minimum heights; best of three, in a fresh folder each time.
record_rows=${BENCH_RECORD_ROWS:-300}
site_rows "$record_rows" 2 "Site %d north" 4 1 10000 1 1 > "$work/record-sites.csv"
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
    printf "%d records, --jobs 1 on one core: %.0f records/s\n", n, one;
    printf "%d records, --jobs 4 on four cores: %.0f records/s, %.0f per core\n", n, four, four / 4;
  }'
else
  echo "(no taskset: records per second not measured)"
  one=""
fi
goal "records per second, batch with --solve h, --jobs 1, one core" "$one" ">=" 150 "per s"

echo
echo "== A single calculation with --record, against the same without"
# The record module, Qt and the fonts are loaded only for --record; both on one core, taking
# turns 21 times, a fresh file each time; the medians count. The instructions too, where the
# machine lets perf count them: they vary less than the time on a shared machine. Beside
# them, for reference and not a goal, the least Qt costs: a bare Qt Gui program on the same
# platform that writes one line of PDF.
with_record() { rm -f "$work/single.pdf"; XDG_RUNTIME_DIR="$work" $core "$measure" "$eirp" "${request[@]}" --record "$work/single.pdf"; }
without_record() { $core "$measure" "$eirp" "${request[@]}"; }
qt_floor() { rm -f "$work/floor.pdf"; XDG_RUNTIME_DIR="$work" $core "$measure" "$build/bench/record_floor" "$work/floor.pdf"; }
mapfile -t m < <(medians 21 with_record without_record qt_floor)
echo "with --record: $(awk -v s="${m[0]}" 'BEGIN { printf "%.1f", s * 1000 }') ms, without:" \
  "$(awk -v s="${m[1]}" 'BEGIN { printf "%.1f", s * 1000 }') ms (medians of 21)"
echo "a bare Qt Gui program writing one line of PDF: $(awk -v s="${m[2]}" 'BEGIN { printf "%.1f", s * 1000 }') ms;" \
  "with --record against it: $(ratio "${m[0]}" "${m[2]}") x (for reference, not a goal)"
instructions() { # COMMAND...: instructions counted by perf, empty when it cannot count them
  perf stat -x, -e instructions:u "$@" 2>&1 >/dev/null | awk -F, '$3 ~ /^instructions/ && $1 + 0 > 0 { print $1 }'
}
if command -v perf >/dev/null; then
  rm -f "$work/single.pdf"
  i_with=$(XDG_RUNTIME_DIR="$work" instructions $core "$eirp" "${request[@]}" --record "$work/single.pdf")
  i_without=$(instructions $core "$eirp" "${request[@]}")
  rm -f "$work/floor.pdf"
  i_floor=$(XDG_RUNTIME_DIR="$work" instructions $core "$build/bench/record_floor" "$work/floor.pdf")
  if [ -n "$i_with" ] && [ -n "$i_without" ]; then
    echo "instructions: with --record $i_with, without $i_without ($(ratio "$i_with" "$i_without") x)," \
      "the bare Qt Gui program ${i_floor:-?} ($(ratio "$i_with" "$i_floor") x)"
  else
    echo "(perf counts no instructions on this machine)"
  fi
fi
goal "single calculation with --record, against without" "$(ratio "${m[0]}" "${m[1]}")" "<=" 3

# window_start_goals PLATFORM: the window against the bare tab window on the same libraries,
# from the process start to the first paint, as QT_QPA_PLATFORM and DISPLAY give it.
window_start_goals() {
  local platform=$1 turn mode line inner
  for turn in $(seq 1 21); do
    for mode in bare form1; do
      line=$($core "$measure" "$build/bench/window_start" "$mode") || line=""
      inner=$($core "$build/bench/window_start" "$mode" 2>/dev/null) || inner=""
      echo "$mode ${line:-- -} ${inner:--}"
    done
  done >"$work/window-turns"
  # Medians of the times, the least of the peak memories.
  awk -v p="$platform" '$2 != "-" { n[$1]++; t[$1, n[$1]] = $2; i[$1, n[$1]] = $4;
      if (!($1 in m) || $3 < m[$1]) m[$1] = $3 }
    function median(a, k,   c, j, l, v, x) {
      c = n[k]; for (j = 1; j <= c; j++) v[j] = a[k, j];
      for (j = 2; j <= c; j++) for (l = j; l > 1 && v[l - 1] > v[l]; l--) { x = v[l]; v[l] = v[l - 1]; v[l - 1] = x }
      return v[int((c + 1) / 2)];
    }
    END {
      if (!n["bare"] || !n["form1"]) exit 1;
      printf "%s: process start to first paint: Form1 %.1f ms, bare %.1f ms (medians of %d)\n", p,
        median(t, "form1") * 1000, median(t, "bare") * 1000, n["form1"];
      printf "%s: built and painted, without the application start: Form1 %.1f ms, bare %.1f ms\n", p,
        median(i, "form1"), median(i, "bare");
      printf "%s: peak memory: Form1 %d KiB, bare %d KiB\n", p, m["form1"], m["bare"];
      printf "%.2f %.2f\n", median(t, "form1") / median(t, "bare"), m["form1"] / m["bare"] > "/dev/stderr";
    }' "$work/window-turns" 2>"$work/window-ratios" || true
  read -r time_ratio memory_ratio <"$work/window-ratios" || true
  goal "window start to first paint, $platform, against the bare tab window" "${time_ratio:-}" "<=" 1.2
  goal "window peak memory, $platform, against the bare tab window" "${memory_ratio:-}" "<=" 1.3
}

if [ -x "$build/bench/window_start" ]; then
  # The program's own set-up (names, logo) and window, against a QWidget holding a
  # QTabWidget with four pages; 21 turns each, the medians count.
  echo
  echo "== Window start, offscreen"
  # On a desktop-sized screen: the offscreen default is narrower than the window, which
  # would then start scrolled.
  screens="$(cd "$(dirname "$0")/.." && pwd)/window/tests/screens.json"
  export XDG_RUNTIME_DIR="$work"
  QT_QPA_PLATFORM="offscreen:configfile=$screens" window_start_goals offscreen

  echo
  echo "== Window start, on Xvfb"
  if command -v Xvfb >/dev/null; then
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
    xvfb=$!
    trap 'kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
    for _ in $(seq 1 100); do
      [ -s "$work/display" ] && break
      sleep 0.05
    done
    if [ -s "$work/display" ]; then
      DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb window_start_goals Xvfb
    else
      echo "(Xvfb did not start)"
      goal "window start to first paint, Xvfb, against the bare tab window" "" "<=" 1.2
    fi
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  else
    echo "(no Xvfb: install xvfb)"
    goal "window start to first paint, Xvfb, against the bare tab window" "" "<=" 1.2
  fi
fi

print_goals
exit $status
