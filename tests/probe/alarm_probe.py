# Reads one calendar file with Debian's python3-icalendar and prints each
# VALARM of each VEVENT as that independent reader sees it, one line:
#   UID|ACTION|TRIGGER|RELATED|DESCRIPTION|ACKNOWLEDGED|RELATED-TO
# TRIGGER is seconds relative to the anchor, or the UTC moment of an
# absolute one; "-" for what is missing. Used by tests only.
import datetime
import sys

import icalendar


def text(value):
    return '-' if value is None else str(value)


def trigger(alarm):
    t = alarm.get('TRIGGER')
    if t is None:
        return '-', '-'
    value = t.dt
    if isinstance(value, datetime.timedelta):
        return str(int(value.total_seconds())), t.params.get('RELATED', 'START')
    return value.astimezone(datetime.timezone.utc).strftime('%Y%m%dT%H%M%SZ'), 'ABSOLUTE'


def main():
    with open(sys.argv[1], 'rb') as f:
        cal = icalendar.Calendar.from_ical(f.read())
    for event in cal.walk('VEVENT'):
        for alarm in event.walk('VALARM'):
            seconds, related = trigger(alarm)
            ack = alarm.get('ACKNOWLEDGED')
            ack_text = '-' if ack is None else ack.dt.astimezone(datetime.timezone.utc).strftime('%Y%m%dT%H%M%SZ')
            print('|'.join([str(event.get('UID')), text(alarm.get('ACTION')), seconds, related,
                            text(alarm.get('DESCRIPTION')), ack_text, text(alarm.get('RELATED-TO'))]))


main()
