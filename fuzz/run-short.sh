#!/usr/bin/env bash
# Builds the iCalendar round-trip fuzz target with clang and runs it for
# about 30 seconds: first over every saved regression input and hand-made
# seed, then mutating a copy of the real-calendar corpus. Exits non-zero on
# any crash, leak, hang or round-trip fault; exits 0 with a message when
# clang or its libFuzzer runtime is not installed.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${MOBRIN_FUZZ_BUILD:-$here/build/fuzz}"
corpus="${MOBRIN_CORPUS_DIR:-$here/../shared/ics-corpus}"
seconds="${MOBRIN_FUZZ_SECONDS:-30}"

if ! command -v clang >/dev/null || ! command -v clang++ >/dev/null; then
  echo "run-short.sh: clang not found: iCalendar fuzzing skipped (Debian: clang libclang-rt-14-dev)"
  exit 0
fi
probe="$(mktemp -d)"
trap 'rm -rf "$probe"' EXIT
printf 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }\n' >"$probe/p.cpp"
if ! clang++ -fsanitize=fuzzer "$probe/p.cpp" -o "$probe/p" >/dev/null 2>&1; then
  echo "run-short.sh: clang has no libFuzzer runtime: iCalendar fuzzing skipped (Debian: libclang-rt-14-dev)"
  exit 0
fi

CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMOBRIN_FUZZ=ON -DMOBRIN_TESTS=OFF >/dev/null
ninja -C "$build" -j2 fuzz_ical_roundtrip fuzz_store_load fuzz_occurrences
bin="$build/fuzz/fuzz_ical_roundtrip"

work="$probe/run"
mkdir -p "$work/corpus" "$work/artifacts"
options=(-rss_limit_mb=2048 -timeout=10 -max_len=8192 -dict="$here/fuzz/ical.dict"
  -artifact_prefix="$work/artifacts/")

fail() {
  echo "run-short.sh: FAILED: $1" >&2
  keep="$(mktemp -d /tmp/mobrin-fuzz-XXXXXX)"
  cp -r "$work/artifacts/." "$keep/" 2>/dev/null || true
  echo "run-short.sh: inputs that failed are kept in $keep; add them to fuzz/regressions/ical/" >&2
  exit 1
}

echo "run-short.sh: replaying saved inputs"
"$bin" "${options[@]}" -runs=0 "$here/fuzz/regressions/ical" "$here/fuzz/seeds/ical" \
  || fail "a saved input fails again"

if [ -d "$corpus" ]; then
  find "$corpus" -name '*.ics' -exec cp {} "$work/corpus/" \;
else
  echo "run-short.sh: no corpus at $corpus; mutating the saved inputs only"
fi
echo "run-short.sh: fuzzing for ${seconds}s"
"$bin" "${options[@]}" -max_total_time="$seconds" -print_final_stats=1 \
  "$work/corpus" "$here/fuzz/regressions/ical" "$here/fuzz/seeds/ical" 2>"$work/log" \
  || { tail -n 40 "$work/log" >&2; fail "the fuzzer found a fault"; }
grep -E '^stat::number_of_executed_units' "$work/log" || true

# The store's load-save-load of one calendar file, the same way.
store_bin="$build/fuzz/fuzz_store_load"
mkdir -p "$work/store-corpus"
echo "run-short.sh: store: replaying saved inputs"
"$store_bin" "${options[@]}" -runs=0 "$here/fuzz/regressions/store" "$here/fuzz/seeds/store" \
  || fail "a saved store input fails again"
echo "run-short.sh: store: fuzzing for ${seconds}s"
"$store_bin" "${options[@]}" -max_total_time="$seconds" -print_final_stats=1 \
  "$work/store-corpus" "$here/fuzz/seeds/store" "$work/corpus" 2>"$work/store-log" \
  || { tail -n 40 "$work/store-log" >&2; fail "the store fuzzer found a fault (add it to fuzz/regressions/store/)"; }
grep -E '^stat::number_of_executed_units' "$work/store-log" || true
# The occurrence view over one calendar: no rule or zone may make a
# question slow (-timeout) or large (-rss_limit_mb).
occ_bin="$build/fuzz/fuzz_occurrences"
mkdir -p "$work/occ-corpus"
cat "$here/fuzz/ical.dict" "$here/fuzz/occurrences.dict" >"$work/occ.dict"
occ_options=(-rss_limit_mb=2048 -timeout=10 -max_len=8192 -dict="$work/occ.dict" -artifact_prefix="$work/artifacts/")
echo "run-short.sh: occurrences: replaying saved inputs"
"$occ_bin" "${occ_options[@]}" -runs=0 "$here/fuzz/regressions/occurrences" "$here/fuzz/seeds/occurrences" \
  || fail "a saved occurrences input fails again"
echo "run-short.sh: occurrences: fuzzing for ${seconds}s"
"$occ_bin" "${occ_options[@]}" -max_total_time="$seconds" -print_final_stats=1 \
  "$work/occ-corpus" "$here/fuzz/seeds/occurrences" "$work/corpus" 2>"$work/occ-log" \
  || { tail -n 40 "$work/occ-log" >&2; fail "the occurrences fuzzer found a fault (add it to fuzz/regressions/occurrences/)"; }
grep -E '^stat::number_of_executed_units' "$work/occ-log" || true
echo "run-short.sh: no fault found"
