#!/usr/bin/env bash
# Reproduces the month-window figures of docs/PERFORMANCE.md: builds the
# page-turn benchmark in Release and runs it under a private Xvfb, printing
# the medians of a page turn (300 events; alone and with Tandem across four
# windows) beside their floors of bare Tk entries.
# Usage: bench/gui_run.sh [build-dir]   (default: build-bench)
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build-bench}

# shellcheck source=lib.sh
. "$src/bench/lib.sh"
window_bench_setup "$build" bench_gui_page_turn

echo "== Page turn of a month with 300 events beside its floor (median of 5 runs; ms)"
print_medians floor "$build/bench/bench_gui_page_turn" BM_PageTurnFloor:BM_PageTurnFloor \
  BM_PageTurn:BM_PageTurnFloor BM_PageTurnTandem4Floor:BM_PageTurnTandem4Floor \
  BM_PageTurnTandem4:BM_PageTurnTandem4Floor
