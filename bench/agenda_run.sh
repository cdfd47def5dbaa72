#!/usr/bin/env bash
# Process time (user + system) of `mobrin --agenda` over one year of the
# generated 10,000-event calendar, with the four views on, best and median
# of 11 runs. Usage: bench/agenda_run.sh [build-dir]  (default: build-bench)
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build-bench}
# shellcheck source=lib.sh
. "$src/bench/lib.sh"
bench_build "$build" mobrin bench_occurrences bench_calendar_file

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/Calendars"
ln -s "$build/src/mobrin" "$work/mobrin"
printf 'icspath: Calendars\nexpandrepeats: true\nspandays: true\nlocalzones: true\nshowtimes: true\n' \
  >"$work/mobrin_configs.yaml"
"$build/bench/bench_calendar_file" 10000 >"$work/Calendars/bench.ics"

for i in $(seq 11); do
  /usr/bin/time -f '%U %S' -o "$work/t" "$work/mobrin" --agenda 2001-01-01 2001-12-31 >"$work/out" 2>/dev/null
  awk '{ printf "%.0f\n", ($1 + $2) * 1000 }' "$work/t"
done | sort -n >"$work/times"
echo "agenda lines: $(wc -l <"$work/out")"
echo "process time, ms: best $(head -1 "$work/times"), median $(sed -n 6p "$work/times")"
