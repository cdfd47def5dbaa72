#!/usr/bin/env bash
# Makes docs/images/calendars-window.png from the real program under a
# private Xvfb: a temporary install folder with three calendars (one with a
# colour and a name of its own, one hidden, one an empty file), and the
# Calendars window opened with Control-l.
# Usage: docs/make-calendars-screenshot.sh [path/to/mobrin] [display number]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
out="$here/docs/images"
# shellcheck source=../scripts/lib/screenshots.sh
. "$here/scripts/lib/screenshots.sh"
shot_setup "${1:-$here/build/release/mobrin}" ":${2:-96}"

month="$(date +%Y%m)"
event() {  # uid day summary
  printf 'BEGIN:VEVENT\r\nUID:%s\r\nDTSTAMP:20240101T090000Z\r\nDTSTART;VALUE=DATE:%s%s\r\nSUMMARY:%s\r\nEND:VEVENT\r\n' \
    "$1" "$month" "$2" "$3"
}
calendar() {  # file, properties, then events
  local file="$1" props="$2"; shift 2
  { printf 'BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Mobrin//Screenshots//EN\r\n%b' "$props"
    printf '%s' "$*"
    printf 'END:VCALENDAR\r\n'; } > "$inst/Calendars/$file"
}
calendar Friends.ics "X-WR-CALNAME:Friends and neighbours\r\nCOLOR:#f4a6c0\r\nX-APPLE-CALENDAR-COLOR:#F4A6C0FF\r\n" \
  "$(event f1 12 "Anna's birthday")$(event f2 19 "Piano lesson")"
calendar Work.ics "" "$(event w1 12 "Team meeting")$(event w2 14 "Budget review")$(event w3 21 "Train to Basel")"
calendar Holidays.ics "" "$(event h1 25 "Public holiday")"
: > "$inst/Calendars/Garden.ics"
printf 'Holidays.ics\n' > "$inst/calendars_state"

shot_start_display
shot_start_program
main="$(shot_wait_window 'Mobrin 3.0 - Main')"
xdotool windowfocus --sync "$main" key ctrl+l
window="$(shot_wait_window 'Mobrin: Calendars')"
import -window "$window" "$out/calendars-window.png"
echo "wrote $out/calendars-window.png"
