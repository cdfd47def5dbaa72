#!/usr/bin/env bash
# Reproduces the calendar store figures of docs/PERFORMANCE.md: builds the
# benchmarks in Release, then measures load and save of generated calendars
# (1,000 / 10,000 / 100,000 events) beside their floors, the peak memory of
# a 100,000-event load, and the instructions per event of that load under
# callgrind. Usage: bench/run.sh [build-dir]   (default: build-bench)
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build-bench}
events=100000

# shellcheck source=../scripts/lib/packages.sh
. "$src/scripts/lib/packages.sh"
ensure_packages $BUILD_PACKAGES libbenchmark-dev $BENCH_PACKAGES

# shellcheck source=lib.sh
. "$src/bench/lib.sh"
bench_build "$build" bench_store bench_store_load_memory

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== Load and save beside their floors (median of 5 runs; ms)"
"$build/bench/bench_store" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_format=csv 2>/dev/null >"$work/store.csv"
awk -F, '
  /_median"?,/ {
    name = $1; gsub(/"/, "", name); sub(/_median$/, "", name)
    split(name, p, "/"); real[p[1], p[2]] = $3; cpu[p[1], p[2]] = $4; sizes[p[2]] = 1
  }
  END {
    printf "%-8s %-16s %10s %10s %10s %10s\n", "events", "benchmark", "real", "cpu", "real/floor", "cpu/floor"
    n = split("1000 10000 100000", order, " ")
    for (i = 1; i <= n; i++) {
      s = order[i]
      row(s, "BM_LoadFloor", "BM_LoadFloor"); row(s, "BM_Load", "BM_LoadFloor")
      row(s, "BM_SaveFloorPlain", "BM_SaveFloorPlain"); row(s, "BM_SaveFloorDurable", "BM_SaveFloorDurable")
      row(s, "BM_Save", "BM_SaveFloorDurable"); row(s, "BM_Save", "BM_SaveFloorPlain")
    }
  }
  function row(s, b, f) {
    printf "%-8s %-16s %10.2f %10.2f %10.2f %10.2f  (floor %s)\n", s, b, real[b, s], cpu[b, s],
           real[b, s] / real[f, s], cpu[b, s] / cpu[f, s], f
  }' "$work/store.csv"

echo
echo "== Peak memory of one load of $events events"
"$build/bench/bench_store_load_memory" --make "$events" "$work/bench.ics"
"$build/bench/bench_store_load_memory" "$work/bench.ics" | grep -v -e '^Parsing' -e '^loading'

echo
echo "== Instructions per event of that load (callgrind, parse_ics_files only)"
valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" \
  --toggle-collect='mobrin::parse_ics_files()' \
  "$build/bench/bench_store_load_memory" "$work/bench.ics" >/dev/null 2>"$work/callgrind.log"
total=$(awk '/Collected :/ {print $NF}' "$work/callgrind.log")
echo "instructions $total"
echo "instructions_per_event $((total / events))"
parser=$(callgrind_annotate --inclusive=yes "$work/callgrind.out" 2>/dev/null |
  awk '/ical::parse_calendar\(/ {gsub(/,/, "", $1); print $1; exit}')
echo "of which ical::parse_calendar per event $((parser / events))"
