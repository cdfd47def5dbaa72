#!/usr/bin/env bash
# Reproduces the view-settings figures of docs/PERFORMANCE.md: builds the
# benchmark in Release and runs it under a private Xvfb, printing the
# medians of a page turn and of the first window over the generated
# 10,000-event calendar with the four view settings off and on.
# Usage: bench/view_run.sh [build-dir]   (default: build-bench)
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build-bench}

# shellcheck source=../scripts/lib/packages.sh
. "$src/scripts/lib/packages.sh"
# shellcheck source=../scripts/lib/xvfb.sh
. "$src/scripts/lib/xvfb.sh"
# shellcheck source=lib.sh
. "$src/bench/lib.sh"
ensure_packages $BUILD_PACKAGES libbenchmark-dev xvfb fonts-dejavu-core
bench_build "$build" bench_view_page_turn

display=$(free_display 150 199)
start_xvfb "$display"
trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
export DISPLAY="$display"

echo "== Page turn and first window, 10,000 events, view settings off and on (median of 5 runs; ms)"
print_medians off "$build/bench/bench_view_page_turn" BM_PageTurnViewOff:BM_PageTurnViewOff \
  BM_PageTurnViewOn:BM_PageTurnViewOff BM_FirstWindowViewOff:BM_FirstWindowViewOff \
  BM_FirstWindowViewOn:BM_FirstWindowViewOff
