#!/usr/bin/env bash
# Makes docs/images/reminder-notification.png: a reminder as the desktop's
# notification service shows it. Xvfb has none, so a real one
# (notification-daemon, which draws under plain X) runs on a private session
# bus beside a private Xvfb; the program starts with a reminder coming due
# a few seconds later, and the screen is cropped to the notification.
# Usage: docs/make-notification-screenshot.sh [path/to/mobrin] [display number]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
out="$here/docs/images"

# Everything runs on a bus of its own, which ends with this script.
if [ -z "${SHOT_ON_PRIVATE_BUS:-}" ]; then
  # shellcheck source=../scripts/lib/packages.sh
  . "$here/scripts/lib/packages.sh"
  ensure_packages notification-daemon dbus xvfb xdotool imagemagick fonts-dejavu-core
  exec dbus-run-session -- env SHOT_ON_PRIVATE_BUS=1 "$0" "$@"
fi

# shellcheck source=../scripts/lib/screenshots.sh
. "$here/scripts/lib/screenshots.sh"
shot_setup "${1:-$here/build/release/mobrin}" ":${2:-95}"
daemon_pid=""
trap '[ -n "$daemon_pid" ] && kill "$daemon_pid" 2>/dev/null; shot_cleanup' EXIT

utc() { date -u -d "$1" +%Y%m%dT%H%M%SZ; }
# Due ten seconds after the start: rung, not missed.
{ printf 'BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Mobrin//Screenshots//EN\r\n'
  printf 'BEGIN:VEVENT\r\nUID:n1\r\nDTSTAMP:20240101T090000Z\r\nDTSTART:%s\r\nDURATION:PT1H\r\nSUMMARY:Dentist, Dr. Keller\r\nLOCATION:Bahnhofstrasse 12\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Dentist\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\nEND:VEVENT\r\n' \
    "$(utc '+15 minutes 10 seconds')"
  printf 'END:VCALENDAR\r\n'; } > "$inst/Calendars/Work.ics"

shot_start_display
# No accessibility bus for the daemon: it would start two more services.
export NO_AT_BRIDGE=1
/usr/lib/notification-daemon/notification-daemon >"$work/daemon.txt" 2>&1 &
daemon_pid=$!
owned() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications 2>/dev/null | grep -q 'boolean true'
}
for _ in $(seq 1 100); do owned && break; sleep 0.1; done
owned || { echo "the notification service did not start" >&2; cat "$work/daemon.txt" >&2; exit 1; }

shot_start_program
shot_wait_window 'Mobrin 3.0 - Main' >/dev/null
# The notification is the daemon's only window on the screen.
popup=""
for _ in $(seq 1 300); do
  popup="$(xdotool search --onlyvisible --pid "$daemon_pid" 2>/dev/null | head -1)" && [ -n "$popup" ] && break
  sleep 0.1
done
[ -n "$popup" ] || { echo "no notification shown" >&2; cat "$work/out.txt" "$work/daemon.txt" >&2; exit 1; }
sleep 1  # drawn
eval "$(xdotool getwindowgeometry --shell "$popup")"  # X, Y, WIDTH, HEIGHT
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out/reminder-notification.png"
echo "wrote $out/reminder-notification.png"
