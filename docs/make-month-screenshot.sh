#!/usr/bin/env bash
# Makes docs/images/month-occurrences.png from the real program under a
# private Xvfb, with the shipped settings (all four view settings on): a
# month of this year with a weekly meeting, a yearly birthday first written
# years ago, a three-day trip, a flight written in UTC and a crowded day
# whose last line reads "+N more".
# Usage: docs/make-month-screenshot.sh [path/to/mobrin] [display number]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
binary="${1:-$here/build/release/mobrin}"
display=":${2:-98}"
out="$here/docs/images"
[ -x "$binary" ] || { echo "no program at $binary (build it first)" >&2; exit 1; }

work="$(mktemp -d)"
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

inst="$work/install"
mkdir -p "$inst/Calendars"
cp "$binary" "$inst/mobrin"
cp "$here/data/mobrin_configs.yaml" "$inst/"
cp -r "$here/data/icons" "$here/data/docetc" "$inst/"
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

Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY="$display" TZ=Europe/London
sleep 1
(cd "$inst" && ./mobrin >"$work/out.txt" 2>&1) &
app_pid=$!
for _ in $(seq 1 300); do
  if id="$(xdotool search --name '^Mobrin 3.0 - Main$' 2>/dev/null | head -1)" && [ -n "$id" ]; then
    sleep 2
    import -window "$id" "$out/month-occurrences.png"
    echo "wrote $out/month-occurrences.png"
    exit 0
  fi
  sleep 0.1
done
echo "no main window" >&2; cat "$work/out.txt" >&2; exit 1
