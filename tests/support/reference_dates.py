#!/usr/bin/python3
"""The dates of a calendar file between two days, as Debian's
python3-recurring-ical-events computes them over python3-icalendar: one line
per occurrence, "START END SUMMARY", start and end as written in the event's
own zone ("2025-03-12 12:00", or "2025-03-12" for a date), sorted.

Usage: reference_dates.py FILE FIRST LAST   (days YYYY-MM-DD, inclusive)
"""
import datetime
import sys

import icalendar
import recurring_ical_events


def shown(value):
    if isinstance(value, datetime.datetime):
        return value.strftime("%Y-%m-%d %H:%M")
    return value.isoformat()


path, first, last = sys.argv[1:4]
with open(path, "rb") as f:
    calendar = icalendar.Calendar.from_ical(f.read())
first = datetime.date.fromisoformat(first)
last = datetime.date.fromisoformat(last) + datetime.timedelta(days=1)
lines = []
for event in recurring_ical_events.of(calendar).between(first, last):
    start = event["DTSTART"].dt
    end = event["DTEND"].dt if "DTEND" in event else start
    lines.append("%s %s %s" % (shown(start), shown(end), event.get("SUMMARY", "")))
print("\n".join(sorted(lines)))
