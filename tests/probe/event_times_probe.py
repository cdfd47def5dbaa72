# Reads one calendar file with Debian's python3-icalendar and prints, for
# each VEVENT, how that independent reader sees its times, one line:
#   UID|START|START_UTC|ZONE|END|END_UTC|DURATION
# START and END are the wall values as read (a date for an all-day value),
# the UTC forms "-" for a floating time or a date, ZONE the zone's name or
# "-", END "-" when the event has no DTEND, DURATION "days,seconds" or "-".
# Used by tests only.
import datetime
import sys

import icalendar


def wall(value):
    if isinstance(value, datetime.datetime):
        return value.replace(tzinfo=None).isoformat()
    return value.isoformat()


def utc(value):
    if isinstance(value, datetime.datetime) and value.tzinfo is not None:
        return value.astimezone(datetime.timezone.utc).replace(tzinfo=None).isoformat() + 'Z'
    return '-'


def zone(value):
    tz = getattr(value, 'tzinfo', None)
    if tz is None:
        return '-'
    return getattr(tz, 'zone', None) or str(tz)


with open(sys.argv[1], 'rb') as f:
    cal = icalendar.Calendar.from_ical(f.read())
for event in cal.walk('VEVENT'):
    start = event.decoded('DTSTART')
    end = event.decoded('DTEND') if 'DTEND' in event else None
    duration = event.decoded('DURATION') if 'DURATION' in event else None
    print('|'.join([
        str(event['UID']), wall(start), utc(start), zone(start),
        wall(end) if end is not None else '-', utc(end) if end is not None else '-',
        '%d,%d' % (duration.days, duration.seconds) if duration is not None else '-',
    ]))
