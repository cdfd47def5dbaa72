#!/usr/bin/env bash
# Reproduces the View/Edit figures of docs/PERFORMANCE.md: builds the
# benchmark in Release and runs it under a private Xvfb, printing the
# medians of opening View/Edit on an event of the generated 10,000-event
# calendar with the full form and with the plain one, and of a moved event,
# an undone delete and a change of a whole series repainted beside a page turn.
# Usage: bench/event_form_run.sh [build-dir]   (default: build-bench)
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build-bench}

# shellcheck source=lib.sh
. "$src/bench/lib.sh"
window_bench_setup "$build" bench_event_form

echo "== Opening View/Edit, 10,000 events (median of 5 runs of 20; ms, until shown and laid out)"
print_medians plain "$build/bench/bench_event_form" BM_ViewEditPlainForm:BM_ViewEditPlainForm \
  BM_ViewEditFullForm:BM_ViewEditPlainForm
echo "== A moved event, an undone delete and a whole series changed, repainted in the window, beside a page turn of it (median of 5 runs; ms)"
print_medians "page turn" "$build/bench/bench_event_form" BM_PageTurnBeside:BM_PageTurnBeside \
  BM_MoveRepaint:BM_PageTurnBeside BM_UndoDeleteRepaint:BM_PageTurnBeside BM_ScopeEditRepaint:BM_PageTurnBeside
