#!/usr/bin/env bash
# `mobrin --agenda` over one year (2001) of a generated 10,000-event
# calendar where 12% of the events repeat and every timed event names a
# TZID (bench_calendar_file --zoned), the four views on, against libical's
# bare parse of the same file (bench_libical_parse), as processes run in
# turn. Prints the medians of wall and process time (user + system) and the
# median of the agenda / parse ratios of runs made one after the other.
# Usage: bench/agenda_vs_libical_run.sh [build-dir] [runs]  (default: build-bench, 21)
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build-bench}
runs=${2:-21}
# shellcheck source=lib.sh
. "$src/bench/lib.sh"
bench_build "$build" mobrin bench_calendar_file bench_libical_parse

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/Calendars"
ln -s "$build/src/mobrin" "$work/mobrin"
printf 'icspath: Calendars\nexpandrepeats: true\nspandays: true\nlocalzones: true\nshowtimes: true\n' \
  >"$work/mobrin_configs.yaml"
"$build/bench/bench_calendar_file" 10000 --zoned >"$work/Calendars/bench.ics"

# One run: prints "WALL_MS CPU_MS".
timed() {
  /usr/bin/time -f '%e %U %S' -o "$work/t" "$@" >/dev/null 2>&1
  awk '{ printf "%.0f %.0f\n", $1 * 1000, ($2 + $3) * 1000 }' "$work/t"
}
timed "$work/mobrin" --agenda 2001-01-01 2001-12-31 >/dev/null  # warms the file cache
for i in $(seq "$runs"); do
  timed "$work/mobrin" --agenda 2001-01-01 2001-12-31 >>"$work/agenda"
  timed "$build/bench/bench_libical_parse" "$work/Calendars/bench.ics" >>"$work/parse"
done
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "== --agenda for 2001 against libical's parse, zoned 10,000-event calendar, $runs runs each (median; ms)"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-16s %8s %8s\n' "" wall cpu
for f in agenda parse; do
  printf '%-16s %8s %8s\n' "$f" "$(cut -d' ' -f1 "$work/$f" | median)" "$(cut -d' ' -f2 "$work/$f" | median)"
done
paste "$work/agenda" "$work/parse" >"$work/pairs"
printf '%-16s %8s %8s\n' "agenda / parse" \
  "$(awk '$3 > 0 { print $1 / $3 }' "$work/pairs" | median | xargs printf '%.2f')" \
  "$(awk '$4 > 0 { print $2 / $4 }' "$work/pairs" | median | xargs printf '%.2f')"
