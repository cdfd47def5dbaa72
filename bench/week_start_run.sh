#!/usr/bin/env bash
# Reproduces the week-start figures of docs/PERFORMANCE.md: builds the
# benchmark in Release and runs it under a private Xvfb, printing the
# medians of a page turn (300 events) with the week starting on Sunday, on
# Monday, and on the locale's day with German names, beside Sunday's.
# Usage: bench/week_start_run.sh [build-dir]   (default: build-bench)
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build-bench}

# shellcheck source=lib.sh
. "$src/bench/lib.sh"
window_bench_setup "$build" bench_week_start_page_turn

echo "== Page turn of a month with 300 events by first weekday (median of 5 runs; ms)"
print_medians sunday "$build/bench/bench_week_start_page_turn" BM_SundayFirst:BM_SundayFirst \
  BM_MondayFirst:BM_SundayFirst BM_LocaleNames:BM_SundayFirst
