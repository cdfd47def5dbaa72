#!/usr/bin/env bash
# Reproduces the hostile-rules figures of docs/PERFORMANCE.md: builds the
# benchmark in Release and runs it under a private Xvfb, printing the
# medians of a page turn and of the first window over the generated
# 10,000-event calendar alone and beside a calendar of hostile repeat rules.
# Usage: bench/hostile_run.sh [build-dir]   (default: build-bench)
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build-bench}

# shellcheck source=lib.sh
. "$src/bench/lib.sh"
window_bench_setup "$build" bench_hostile_page_turn

echo "== Page turn and first window, 10,000 events, with and without hostile rules (median of 5 runs; ms)"
print_medians normal "$build/bench/bench_hostile_page_turn" BM_PageTurnNormal:BM_PageTurnNormal \
  BM_PageTurnWithHostile:BM_PageTurnNormal BM_FirstWindowNormal:BM_FirstWindowNormal \
  BM_FirstWindowWithHostile:BM_FirstWindowNormal
