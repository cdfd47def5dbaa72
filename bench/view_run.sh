#!/usr/bin/env bash
# Reproduces the view-settings figures of docs/PERFORMANCE.md: builds the
# benchmark in Release and runs it under a private Xvfb, printing the
# medians of a page turn and of the first window over the generated
# 10,000-event calendar with the four view settings off and on.
# Usage: bench/view_run.sh [build-dir]   (default: build-bench)
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build-bench}

# shellcheck source=lib.sh
. "$src/bench/lib.sh"
window_bench_setup "$build" bench_view_page_turn

echo "== Page turn and first window, 10,000 events, view settings off and on (median of 5 runs; ms)"
print_medians off "$build/bench/bench_view_page_turn" BM_PageTurnViewOff:BM_PageTurnViewOff \
  BM_PageTurnViewOn:BM_PageTurnViewOff BM_FirstWindowViewOff:BM_FirstWindowViewOff \
  BM_FirstWindowViewOn:BM_FirstWindowViewOff
