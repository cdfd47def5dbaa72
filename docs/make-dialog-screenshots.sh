#!/usr/bin/env bash
# Makes docs/images/create-dialog.png, day-list.png, repeat-row.png and
# series-question.png from the real program under a private Xvfb: a
# temporary install folder with a few sample events, a double click on a day
# (Create dialog), a double click on a day number with several events (the
# day's list), and a click on a date of a weekly series (its View/Edit form
# with the Repeat row) then Update with a changed time (the question).
# Usage: docs/make-dialog-screenshots.sh [path/to/mobrin] [display number]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
out="$here/docs/images"
# shellcheck source=../scripts/lib/screenshots.sh
. "$here/scripts/lib/screenshots.sh"
shot_setup "${1:-$here/build/release/mobrin}" ":${2:-97}"

# Sample calendars; events on the 12th of this month.
month="$(date +%Y%m)"
event() {  # uid summary category [description]
  printf 'BEGIN:VEVENT\r\nUID:%s\r\nDTSTAMP:20240101T090000\r\nCREATED:20240101T090000\r\nDTSTART;VALUE=DATE:%s12\r\nSUMMARY:%s\r\nCATEGORIES:%s\r\nDESCRIPTION:%s\r\nEND:VEVENT\r\n' \
    "$1" "$month" "$2" "$3" "${4:-}"
}
calendar() {  # file, then events
  local file="$1"; shift
  { printf 'BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Mobrin//Screenshots//EN\r\n'
    printf '%s' "$*"
    printf 'END:VCALENDAR\r\n'; } > "$inst/Calendars/$file"
}
calendar Family.ics "$(event f1 "Anna's birthday" Birthday)$(event f2 "Piano lesson" "")"
# A weekly series from the first Tuesday or Thursday from the 5th, on both
# days at 9:00, ten times.
day=5
while [ "$(date -d "$(date +%Y-%m)-$(printf %02d $day)" +%u)" != 2 ] && \
      [ "$(date -d "$(date +%Y-%m)-$(printf %02d $day)" +%u)" != 4 ]; do day=$((day + 1)); done
series="$(printf 'BEGIN:VEVENT\r\nUID:s1\r\nDTSTAMP:20240101T090000Z\r\nDTSTART:%s%02dT090000\r\nDTEND:%s%02dT093000\r\nRRULE:FREQ=WEEKLY;BYDAY=TU,TH;COUNT=10\r\nSUMMARY:Standup\r\nEND:VEVENT\r\n' "$month" "$day" "$month" "$day")"
calendar Work.ics "$(event w1 "Team meeting" Meeting "Room 4")$(event w2 "Budget review" Work)$(event w3 "Train to Basel" Travel)$series"

shot_start_display
shot_start_program
main="$(shot_wait_window 'Mobrin 3.0 - Main')"
eval "$(xdotool getwindowgeometry --shell "$main")"  # WIDTH, HEIGHT
top=55; bottom=32
cw=$((WIDTH / 7)); ch=$(((HEIGHT - top - bottom) / 6))
first_weekday="$(date -d "$(date +%Y-%m-01)" +%w)"
cell_x() { echo $(( (($first_weekday + $1 - 1) % 7) * cw + cw / 2 )); }
cell_y() { echo $(( top + (($first_weekday + $1 - 1) / 7) * ch )); }

# The Create dialog for the 20th (the full form of the shipped settings),
# with a quick line typed: it fills Start, End and Summary as it goes.
xdotool mousemove --sync --window "$main" "$(cell_x 20)" $(( $(cell_y 20) + ch * 3 / 4 )) \
  click --repeat 2 --delay 120 1
create="$(shot_wait_window 'Mobrin 3.0 - Create Event')"
xdotool windowfocus --sync "$create" type --delay 30 '10:30 11:15 Dentist, Dr. Keller'
sleep 0.5
import -window "$create" "$out/create-dialog.png"
kill "$app_pid"; wait "$app_pid" 2>/dev/null || true

# A fresh start, then the list of the 12th from its day number.
shot_start_program
main="$(shot_wait_window 'Mobrin 3.0 - Main')"
xdotool mousemove --sync --window "$main" "$(cell_x 12)" $(( $(cell_y 12) + 8 )) \
  click --repeat 2 --delay 120 1
list="$(shot_wait_window 'Mobrin 3.0 - Select Event')"
import -window "$list" "$out/day-list.png"
kill "$app_pid"; wait "$app_pid" 2>/dev/null || true

# The series' first date: its form shows the Repeat row.
shot_start_program
main="$(shot_wait_window 'Mobrin 3.0 - Main')"
xdotool mousemove --sync --window "$main" "$(cell_x $day)" $(( $(cell_y $day) + 32 )) click --repeat 2 --delay 120 1
edit="$(shot_wait_window 'Mobrin 3.0 - View/Edit Event')"
import -window "$edit" "$out/repeat-row.png"
# Update (the form's default button, Return) asks which dates change.
xdotool windowfocus --sync "$edit" key Return
question="$(shot_wait_window 'Mobrin: repeating event')"
import -window "$question" "$out/series-question.png"
echo "wrote $out/create-dialog.png, day-list.png, repeat-row.png and series-question.png"
