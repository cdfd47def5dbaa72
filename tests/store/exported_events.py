# Reads an exported calendar file with Debian's python3-icalendar and prints,
# one line each, sorted: "EVENT<TAB>UID<TAB>RECURRENCE-ID or -<TAB>SUMMARY"
# for every VEVENT, "ZONE<TAB>TZID" for every VTIMEZONE, and
# "MISSING-ZONE<TAB>TZID" for a TZID an event uses that no VTIMEZONE
# defines. Used by tests only: an independent reader of what Mobrin exports.
import sys

import icalendar


def main(path):
    with open(path, 'rb') as f:
        cal = icalendar.Calendar.from_ical(f.read())
    lines = []
    zones = set()
    used = set()
    for comp in cal.walk():
        if comp.name == 'VTIMEZONE':
            zones.add(str(comp['TZID']))
            lines.append('ZONE\t' + str(comp['TZID']))
        elif comp.name == 'VEVENT':
            rid = comp.get('RECURRENCE-ID')
            rid_text = rid.to_ical().decode() if rid is not None else '-'
            lines.append('EVENT\t%s\t%s\t%s' % (comp.get('UID'), rid_text, comp.get('SUMMARY')))
            for name in ('DTSTART', 'DTEND', 'RECURRENCE-ID'):
                prop = comp.get(name)
                if prop is not None and 'TZID' in prop.params:
                    used.add(str(prop.params['TZID']))
    for tzid in sorted(used - zones):
        lines.append('MISSING-ZONE\t' + tzid)
    for line in sorted(lines):
        print(line)


if __name__ == '__main__':
    main(sys.argv[1])
