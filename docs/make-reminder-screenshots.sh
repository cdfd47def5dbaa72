#!/usr/bin/env bash
# Makes docs/images/reminder-window.png and docs/images/missed-reminders.png
# from the real program under a private Xvfb, with no session bus (so no
# notification service answers and the program's own windows show): two
# reminders that came due before the start (the missed list), then one
# that comes due twenty seconds after it (the reminder window).
# Usage: docs/make-reminder-screenshots.sh [path/to/mobrin] [display number]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
out="$here/docs/images"
# shellcheck source=../scripts/lib/screenshots.sh
. "$here/scripts/lib/screenshots.sh"
shot_setup "${1:-$here/build/release/mobrin}" ":${2:-96}"

utc() { date -u -d "$1" +%Y%m%dT%H%M%SZ; }
event() {  # uid summary start location trigger
  printf 'BEGIN:VEVENT\r\nUID:%s\r\nDTSTAMP:20240101T090000Z\r\nDTSTART:%s\r\nDURATION:PT1H\r\nSUMMARY:%s\r\nLOCATION:%s\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:%s\r\nTRIGGER:%s\r\nEND:VALARM\r\nEND:VEVENT\r\n' \
    "$1" "$2" "$3" "$4" "$3" "$5"
}
{ printf 'BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Mobrin//Screenshots//EN\r\n'
  event r1 "$(utc '-3 hours')" "Call with the bank" "" "-PT15M"
  event r2 "$(utc '+50 minutes')" "Budget review" "Room 4" "-PT1H"
  event r3 "$(utc '+15 minutes 20 seconds')" "Dentist, Dr. Keller" "Bahnhofstrasse 12" "-PT15M"
  printf 'END:VCALENDAR\r\n'; } > "$inst/Calendars/Work.ics"

shot_start_display
unset DBUS_SESSION_BUS_ADDRESS
shot_start_program
missed="$(shot_wait_window 'Mobrin: Missed Reminders')"
import -window "$missed" "$out/missed-reminders.png"
reminder="$(shot_wait_window 'Mobrin: Reminder')"
import -window "$reminder" "$out/reminder-window.png"
echo "wrote $out/missed-reminders.png and $out/reminder-window.png"
