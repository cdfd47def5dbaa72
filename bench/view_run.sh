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
ensure_packages $BUILD_PACKAGES libbenchmark-dev xvfb fonts-dejavu-core

cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMOBRIN_BENCH=ON -DMOBRIN_TESTS=OFF >/dev/null
ninja -C "$build" -j2 bench_view_page_turn >/dev/null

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

echo "== Page turn and first window, 10,000 events, view settings off and on (median of 5 runs; ms)"
DISPLAY="$display" "$build/bench/bench_view_page_turn" --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_color=false 2>/dev/null |
  awk '
    /_median/ {
      name = $1; sub(/\/min_time.*/, "", name); real[name] = $2; cpu[name] = $4
    }
    END {
      printf "%-24s %10s %10s %10s %10s\n", "benchmark", "real", "cpu", "real/off", "cpu/off"
      row("BM_PageTurnViewOff", "BM_PageTurnViewOff"); row("BM_PageTurnViewOn", "BM_PageTurnViewOff")
      row("BM_FirstWindowViewOff", "BM_FirstWindowViewOff")
      row("BM_FirstWindowViewOn", "BM_FirstWindowViewOff")
    }
    function row(b, f) {
      printf "%-24s %10.2f %10.2f %10.2f %10.2f\n", b, real[b], cpu[b], real[b] / real[f], cpu[b] / cpu[f]
    }'
