#!/usr/bin/env bash
# Process time (user + system) of `mobrin --add` writing one event into the
# generated 10,000-event calendar, against `mobrin --agenda` for one day of
# it: the command a script runs to add an event should cost about what it
# costs to ask for a day. Best and median of 11 runs each, taken in turn.
# Usage: bench/add_run.sh [build-dir]  (default: build-bench)
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build-bench}
# shellcheck source=lib.sh
. "$src/bench/lib.sh"
bench_build "$build" mobrin bench_calendar_file

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/Calendars"
ln -s "$build/src/mobrin" "$work/mobrin"
printf 'icspath: Calendars\nmaxbackups: 5\nexpandrepeats: true\nspandays: true\nlocalzones: true\nshowtimes: true\n' \
  >"$work/mobrin_configs.yaml"
"$build/bench/bench_calendar_file" 10000 >"$work/Calendars/bench.ics"

ms() { awk '{ printf "%.0f\n", ($1 + $2) * 1000 }' "$1"; }
: >"$work/add" && : >"$work/agenda"
for i in $(seq 11); do
  /usr/bin/time -f '%U %S' -o "$work/t" "$work/mobrin" --add 2001-06-0$((i % 9 + 1)) 10:30 11:15 "Bench $i" \
    >/dev/null 2>&1
  ms "$work/t" >>"$work/add"
  /usr/bin/time -f '%U %S' -o "$work/t" "$work/mobrin" --agenda 2001-06-01 2001-06-01 >/dev/null 2>&1
  ms "$work/t" >>"$work/agenda"
done
sort -n -o "$work/add" "$work/add"
sort -n -o "$work/agenda" "$work/agenda"
echo "events added: $(grep -c '^SUMMARY:Bench' "$work/Calendars/bench.ics")"
echo "--add, process time, ms:           best $(head -1 "$work/add"), median $(sed -n 6p "$work/add")"
echo "--agenda one day, process time, ms: best $(head -1 "$work/agenda"), median $(sed -n 6p "$work/agenda")"
