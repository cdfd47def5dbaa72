#!/usr/bin/env bash
# Checks that two builds of mobrin print the same agenda, byte for byte:
# the generated 10,000-event calendar over several ranges in three zones,
# and each corpus calendar holding an RRULE, a DURATION, a multi-day DTEND or
# a TZID over 1995-2030 in two zones, all with the four views on (and the
# generated calendar with them off too). Used to check that a change made
# for speed changed no output.
# Usage: bench/agenda_compare.sh OLD_MOBRIN NEW_MOBRIN BENCH_CALENDAR_FILE [CORPUS_DIR]
set -euo pipefail

old=$1 new=$2 generator=$3 corpus=${4:-/work/shared/ics-corpus}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# setup DIR MOBRIN VIEWS: an install folder running MOBRIN with the views
# on (true) or off (false).
setup() {
  mkdir -p "$1/Calendars"
  ln -s "$(realpath "$2")" "$1/mobrin"
  printf 'icspath: Calendars\nexpandrepeats: %s\nspandays: %s\nlocalzones: %s\nshowtimes: %s\n' \
    "$3" "$3" "$3" "$3" >"$1/mobrin_configs.yaml"
}

runs=0 differ=0 lines=0
# compare NAME TZ FROM TO: runs both and compares stdout, stderr and status.
compare() {
  local name=$1 tz=$2 from=$3 to=$4 a b
  for side in old new; do
    set +e
    TZ=$tz "$work/$side/mobrin" --agenda "$from" "$to" >"$work/$side.out" 2>"$work/$side.err"
    echo $? >"$work/$side.rc"
    set -e
  done
  runs=$((runs + 1))
  lines=$((lines + $(wc -l <"$work/new.out")))
  for f in out err rc; do
    if ! cmp -s "$work/old.$f" "$work/new.$f"; then
      differ=$((differ + 1))
      echo "DIFFER ($f): $name TZ=$tz $from..$to"
      diff "$work/old.$f" "$work/new.$f" | head -5
      break
    fi
  done
}

"$generator" 10000 >"$work/bench.ics"
for views in true false; do
  rm -rf "$work/old" "$work/new"
  setup "$work/old" "$old" $views
  setup "$work/new" "$new" $views
  cp "$work/bench.ics" "$work/old/Calendars/"
  cp "$work/bench.ics" "$work/new/Calendars/"
  for tz in UTC Europe/London Australia/Sydney America/New_York; do
    for range in 1999-01-01:2040-12-31 2001-01-01:2001-12-31 2001-02-01:2001-03-15 \
      2026-11-29:2027-01-09 1990-06-01:2000-01-31 2030-12-31:2031-01-02; do
      compare "generated, views $views" "$tz" "${range%%:*}" "${range##*:}"
    done
  done
done
echo "generated calendar: $runs runs, $differ differing"

rm -rf "$work/old" "$work/new"
setup "$work/old" "$old" true
setup "$work/new" "$new" true
files=0
while IFS= read -r -d '' f; do
  grep -qE '^(RRULE|RDATE|DURATION|DTSTART;TZID|DTEND)' "$f" || continue
  files=$((files + 1))
  rm -f "$work"/old/Calendars/* "$work"/new/Calendars/*
  cp "$f" "$work/old/Calendars/cal.ics"
  cp "$f" "$work/new/Calendars/cal.ics"
  for tz in Europe/London Australia/Sydney; do
    compare "$f" "$tz" 1995-01-01 2030-12-31
  done
done < <(find "$corpus" -name '*.ics' -print0 | sort -z)
echo "corpus: $files calendars; in all $runs runs ($lines agenda lines), $differ differing"
[ "$differ" -eq 0 ]
