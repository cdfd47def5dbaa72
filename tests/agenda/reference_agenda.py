#!/usr/bin/python3
"""Independent agenda of one calendar file, for checking `mobrin --agenda`.

Reads jobs from standard input, one a line: FILE<TAB>FROM<TAB>TO (dates
YYYY-MM-DD, inclusive). For each prints "FILE<TAB>DATE<TAB>SUMMARY" for
every day each occurrence covers, with the occurrences computed by
recurring_ical_events (python3-icalendar parses the file) and times moved to
the local zone of the TZ environment variable; a file these libraries cannot
read gives the one line "FILE<TAB>unreadable".
"""
import datetime
import re
import sys

import icalendar
import recurring_ical_events


def one_line(text):
    return re.sub(r"[ \t\n\r\v\f]+", " ", text)


def local(value):
    if isinstance(value, datetime.datetime):
        return value.astimezone() if value.tzinfo is not None else value
    return value


def days_covered(start, end):
    first = start if not isinstance(start, datetime.datetime) else start.date()
    if end is None or end <= start:
        return [first]
    if isinstance(start, datetime.datetime):
        last = (end - datetime.timedelta(microseconds=1)).date()
    else:
        last = end - datetime.timedelta(days=1)
    days = []
    day = first
    while day <= last:
        days.append(day)
        day += datetime.timedelta(days=1)
    return days or [first]


def agenda(path, first, last):
    first = datetime.date.fromisoformat(first)
    last = datetime.date.fromisoformat(last)
    try:
        with open(path, "rb") as f:
            calendar = icalendar.Calendar.from_ical(f.read())
        events = recurring_ical_events.of(calendar).between(
            first - datetime.timedelta(days=2), last + datetime.timedelta(days=3))
        lines = []
        for event in events:
            start = local(event["DTSTART"].dt)
            end = None
            if "DTEND" in event:
                end = local(event["DTEND"].dt)
            elif "DURATION" in event:
                end = start + event["DURATION"].dt
            if isinstance(start, datetime.datetime) != isinstance(end, datetime.datetime):
                end = None
            summary = one_line(str(event.get("SUMMARY", "")))
            for day in days_covered(start, end):
                if first <= day <= last:
                    lines.append("%s\t%s\t%s" % (path, day.isoformat(), summary))
        return lines
    except Exception:  # the reference cannot read this file
        return ["%s\tunreadable" % path]


for job in sys.stdin:
    job = job.rstrip("\n")
    if job:
        print("\n".join(agenda(*job.split("\t"))), flush=True)
