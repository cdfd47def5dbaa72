# Shared by the bench/*.sh scripts (sourced, not run); expects $src, the
# checkout.

# bench_build BUILD TARGET...: configures BUILD as a Release build with the
# benchmarks and builds the TARGETs.
bench_build() {
  local build=$1
  shift
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMOBRIN_BENCH=ON -DMOBRIN_TESTS=OFF >/dev/null
  ninja -C "$build" -j2 "$@" >/dev/null
}

# print_medians BASE_NAME BINARY NAME:BASE...: runs the benchmark BINARY five
# times and prints, for each NAME, the median real and CPU times in ms and
# their ratios to those of BASE (named BASE_NAME in the header: "floor").
print_medians() {
  local base_name=$1 binary=$2
  shift 2
  "$binary" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true --benchmark_color=false 2>/dev/null |
    awk -v base_name="$base_name" -v rows="$*" '
      /_median/ {
        name = $1; sub(/_median$/, "", name); sub(/\/.*/, "", name); real[name] = $2; cpu[name] = $4
      }
      END {
        w = length("real/" base_name) + 2
        printf "%-24s %10s %10s %" w "s %" w "s\n", "benchmark", "real", "cpu", "real/" base_name, "cpu/" base_name
        n = split(rows, r, " ")
        for (i = 1; i <= n; i++) {
          split(r[i], p, ":"); b = p[1]; f = p[2]
          printf "%-24s %10.2f %10.2f %" w ".2f %" w ".2f\n", b, real[b], cpu[b], real[b] / real[f], cpu[b] / cpu[f]
        }
      }'
}

# window_bench_setup BUILD TARGET: for a benchmark that opens windows:
# installs what it needs, builds TARGET and starts a private Xvfb as
# $DISPLAY, stopped on exit.
window_bench_setup() {
  # shellcheck source=../scripts/lib/packages.sh
  . "$src/scripts/lib/packages.sh"
  # shellcheck source=../scripts/lib/xvfb.sh
  . "$src/scripts/lib/xvfb.sh"
  ensure_packages $BUILD_PACKAGES libbenchmark-dev xvfb fonts-dejavu-core
  bench_build "$1" "$2"
  local display
  display=$(free_display 150 199)
  start_xvfb "$display"
  trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
  export DISPLAY="$display"
}
