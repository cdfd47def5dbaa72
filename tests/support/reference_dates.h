#pragma once
// Occurrences of a calendar as an independent implementation computes them
// (tests/support/reference_dates.py: python3-recurring-ical-events), so
// that a test of what Mobrin writes never checks it with Mobrin's own reading.
#include <string>
#include <vector>

namespace testsupport {

// Every occurrence of `calendar_text` from `first` to `last` (YYYY-MM-DD,
// inclusive) as "START END SUMMARY" ("2025-03-12 12:00 2025-03-12 13:00
// Standup"), sorted. Fails the calling test (and returns what it got) when
// the reference cannot read the calendar.
std::vector<std::string> reference_dates(const std::string& calendar_text, const std::string& first,
                                         const std::string& last);

}  // namespace testsupport
