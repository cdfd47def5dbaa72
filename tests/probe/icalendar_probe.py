# Reads each calendar file named on the command line with Debian's
# python3-icalendar and prints one line "<file>\t<problem>" for every error
# or warning it reports. Prints nothing for a file it reads cleanly. Used by
# tests only: an independent judge of the files Mobrin writes.
import sys
import warnings

import icalendar


def problems(path):
    out = []
    with open(path, 'rb') as f:
        data = f.read()
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter('always')
        try:
            cal = icalendar.Calendar.from_ical(data)
        except Exception as e:  # the parser's refusal is a problem to report
            return ['not read: %s' % e]
        for component in cal.walk():
            for error in getattr(component, 'errors', []):
                out.append('%s: %s' % (component.name, error))
        # Writing back touches every value: a value the parser could not
        # really read fails here.
        try:
            cal.to_ical()
        except Exception as e:
            out.append('not written back: %s' % e)
    out.extend('warning: %s' % w.message for w in caught)
    return out


for path in sys.argv[1:]:
    for problem in problems(path):
        print('%s\t%s' % (path, str(problem).replace('\n', ' ')))
