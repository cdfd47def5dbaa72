# Steps repeat rules with python3-dateutil's rrule (the stepping Debian's
# python3-recurring-ical-events builds on), an implementation independent of
# libical and of ours. Reads jobs from the file named on the command line,
# one a line: RULE<TAB>START<TAB>FROM<TAB>TO (times as YYYYMMDDTHHMMSS,
# floating); prints for each a line of the starts within [FROM, TO], comma
# separated in the same form (an empty line for none). Used by tests only.
import datetime
import sys

from dateutil.rrule import rrulestr


def at(text):
    return datetime.datetime.strptime(text, "%Y%m%dT%H%M%S")


with open(sys.argv[1]) as jobs:
    for line in jobs:
        rule, start, first, last = line.rstrip("\n").split("\t")
        starts = rrulestr(rule, dtstart=at(start)).between(at(first), at(last), inc=True)
        print(",".join(s.strftime("%Y%m%dT%H%M%S") for s in starts))
