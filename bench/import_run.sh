#!/usr/bin/env bash
# Reproduces the import figure of docs/PERFORMANCE.md: 10,000 events
# imported into a calendar of 10,000 (new, and already there) beside
# loading both files. Usage: bench/import_run.sh [build-dir]
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build-bench}

# shellcheck source=lib.sh
. "$src/bench/lib.sh"
bench_build "$build" bench_import
print_medians floor "$build/bench/bench_import" \
  BM_LoadBothFiles:BM_LoadBothFiles BM_ImportNewEvents:BM_LoadBothFiles BM_ImportInMemory:BM_LoadBothFiles BM_ImportAlreadyThere:BM_LoadBothFiles
