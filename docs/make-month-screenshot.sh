#!/usr/bin/env bash
# Makes docs/images/month-occurrences.png from the real program under a
# private Xvfb, with the shipped settings (all four view settings on): a
# month of this year with a weekly meeting, a yearly birthday first written
# years ago, a three-day trip, a flight written in UTC and a crowded day
# whose last line reads "+N more".
# Usage: docs/make-month-screenshot.sh [path/to/mobrin] [display number]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
out="$here/docs/images"
# shellcheck source=../scripts/lib/screenshots.sh
. "$here/scripts/lib/screenshots.sh"
shot_setup "${1:-$here/build/release/mobrin}" ":${2:-98}"

month="$(date +%Y%m)"
first_monday="$(for d in 01 02 03 04 05 06 07; do
  [ "$(date -d "$(date +%Y-%m)-$d" +%u)" = 1 ] && { echo "$d"; break; }; done)"
vevent() {  # file uid summary, then property lines: appends one event
  local file="$inst/Calendars/$1" uid="$2" summary="$3"; shift 3
  printf 'BEGIN:VEVENT\r\nUID:%s\r\nDTSTAMP:20240101T090000Z\r\nSUMMARY:%s\r\n' "$uid" "$summary" >>"$file"
  for line in "$@"; do printf '%s\r\n' "$line" >>"$file"; done
  printf 'END:VEVENT\r\n' >>"$file"
}
for file in Work.ics Family.ics; do
  printf 'BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Mobrin//Screenshots//EN\r\n' >"$inst/Calendars/$file"
done
vevent Work.ics w1 "Team meeting" "DTSTART:${month}${first_monday}T093000" \
  "DTEND:${month}${first_monday}T103000" "RRULE:FREQ=WEEKLY;BYDAY=MO"
vevent Work.ics w2 "Trip to Basel" "DTSTART;VALUE=DATE:${month}14" "DTEND;VALUE=DATE:${month}17"
vevent Work.ics w3 "Flight home" "DTSTART:${month}16T173000Z" "DTEND:${month}16T193000Z"
for i in 1 2 3 4 5 6 7 8 9 10 11 12; do
  vevent Work.ics "c$i" "Open day talk $i" "DTSTART:${month}22T$(printf %02d $((8 + i % 9)))0000"
done
vevent Family.ics f1 "Anna's birthday" "DTSTART;VALUE=DATE:2009${month:4:2}09" "RRULE:FREQ=YEARLY"
for file in Work.ics Family.ics; do printf 'END:VCALENDAR\r\n' >>"$inst/Calendars/$file"; done

shot_start_display
export TZ=Europe/London
shot_start_program
id="$(shot_wait_window 'Mobrin 3.0 - Main')"
sleep 1
import -window "$id" "$out/month-occurrences.png"
echo "wrote $out/month-occurrences.png"
