#!/usr/bin/env bash
# Reproduces the month-window figures of docs/PERFORMANCE.md: builds the
# page-turn benchmark in Release and runs it under a private Xvfb, printing
# the medians of a page turn (300 events; alone and with Tandem across four
# windows) beside their floors of bare Tk entries.
# Usage: bench/gui_run.sh [build-dir]   (default: build-bench)
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build-bench}

# shellcheck source=../scripts/lib/packages.sh
. "$src/scripts/lib/packages.sh"
ensure_packages $BUILD_PACKAGES libbenchmark-dev xvfb fonts-dejavu-core

cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMOBRIN_BENCH=ON -DMOBRIN_TESTS=OFF >/dev/null
ninja -C "$build" -j2 bench_gui_page_turn >/dev/null

display=""
for n in $(seq 150 199); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free X display number" >&2; exit 1; }
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
for _ in $(seq 1 50); do
  [ -e "/tmp/.X11-unix/X${display#:}" ] && break
  sleep 0.1
done

echo "== Page turn of a month with 300 events beside its floor (median of 5 runs; ms)"
DISPLAY="$display" "$build/bench/bench_gui_page_turn" --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_color=false 2>/dev/null |
  awk '
    /_median/ {
      name = $1; sub(/\/min_time.*/, "", name); real[name] = $2; cpu[name] = $4
    }
    END {
      printf "%-24s %10s %10s %12s %12s\n", "benchmark", "real", "cpu", "real/floor", "cpu/floor"
      row("BM_PageTurnFloor", "BM_PageTurnFloor"); row("BM_PageTurn", "BM_PageTurnFloor")
      row("BM_PageTurnTandem4Floor", "BM_PageTurnTandem4Floor")
      row("BM_PageTurnTandem4", "BM_PageTurnTandem4Floor")
    }
    function row(b, f) {
      printf "%-24s %10.2f %10.2f %12.2f %12.2f\n", b, real[b], cpu[b], real[b] / real[f], cpu[b] / cpu[f]
    }'
