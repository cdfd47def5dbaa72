#!/usr/bin/env bash
# Makes docs/images/create-dialog.png and docs/images/day-list.png from the
# real program under a private Xvfb: a temporary install folder with a few
# sample events, a double click on a day (Create dialog) and a double click
# on a day number with several events (the day's list).
# Usage: docs/make-dialog-screenshots.sh [path/to/mobrin] [display number]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
binary="${1:-$here/build/release/mobrin}"
display=":${2:-97}"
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

# Install folder with sample calendars; events on the 12th of this month.
inst="$work/install"
mkdir -p "$inst/Calendars"
cp "$binary" "$inst/mobrin"
cp "$here/data/mobrin_configs.yaml" "$inst/"
cp -r "$here/data/icons" "$here/data/docetc" "$inst/"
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
calendar Work.ics "$(event w1 "Team meeting" Meeting "Room 4")$(event w2 "Budget review" Work)$(event w3 "Train to Basel" Travel)"

Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY="$display"
sleep 1
(cd "$inst" && ./mobrin >"$work/out.txt" 2>&1) &
app_pid=$!

wait_window() {  # title -> window id
  for _ in $(seq 1 200); do
    if id="$(xdotool search --name "^$1\$" 2>/dev/null | head -1)" && [ -n "$id" ]; then
      sleep 1; echo "$id"; return 0
    fi
    sleep 0.1
  done
  echo "no window titled $1" >&2; cat "$work/out.txt" >&2; return 1
}
main="$(wait_window 'Mobrin 3.0 - Main')"
eval "$(xdotool getwindowgeometry --shell "$main")"  # WIDTH, HEIGHT
top=55; bottom=32
cw=$((WIDTH / 7)); ch=$(((HEIGHT - top - bottom) / 6))
first_weekday="$(date -d "$(date +%Y-%m-01)" +%w)"
cell_x() { echo $(( (($first_weekday + $1 - 1) % 7) * cw + cw / 2 )); }
cell_y() { echo $(( top + (($first_weekday + $1 - 1) / 7) * ch )); }

# The Create dialog for the 20th, with a summary typed in.
xdotool mousemove --sync --window "$main" "$(cell_x 20)" $(( $(cell_y 20) + ch * 3 / 4 )) \
  click --repeat 2 --delay 120 1
create="$(wait_window 'Mobrin 3.0 - Create Event')"
xdotool windowfocus --sync "$create" mousemove --sync --window "$create" 350 68 \
  click --repeat 3 --delay 80 1 type --delay 30 'Dentist, Dr. Keller'
sleep 0.5
import -window "$create" "$out/create-dialog.png"
kill "$app_pid"; wait "$app_pid" 2>/dev/null || true

# A fresh start, then the list of the 12th from its day number.
(cd "$inst" && ./mobrin >"$work/out.txt" 2>&1) &
app_pid=$!
main="$(wait_window 'Mobrin 3.0 - Main')"
xdotool mousemove --sync --window "$main" "$(cell_x 12)" $(( $(cell_y 12) + 8 )) \
  click --repeat 2 --delay 120 1
list="$(wait_window 'Mobrin 3.0 - Select Event')"
import -window "$list" "$out/day-list.png"
echo "wrote $out/create-dialog.png and $out/day-list.png"
