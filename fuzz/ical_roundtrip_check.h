#pragma once
// The round-trip property of the iCalendar layer, shared by the fuzz target
// and the regression tests: a text that parses is written, parsed again and
// must give the same tree and the same bytes. Header-only so both builds
// compile it with their own flags.
#include <string>
#include <string_view>
#include <variant>

#include "ical/datetime.h"
#include "ical/parse.h"
#include "ical/text.h"
#include "ical/write.h"

namespace ical_check {

// Checks one output of serialize(): CR LF line ends only, no physical line
// over 75 octets, no fold inside a UTF-8 character. "" when sound.
inline std::string check_written_form(std::string_view out) {
  std::size_t start = 0;
  while (start < out.size()) {
    const std::size_t cr = out.find('\r', start);
    if (cr == std::string_view::npos || cr + 1 >= out.size() || out[cr + 1] != '\n')
      return "a line does not end with CR LF";
    const std::string_view line = out.substr(start, cr - start);
    if (line.find('\n') != std::string_view::npos) return "a bare LF inside a line";
    if (line.size() > 75) return "a line of " + std::to_string(line.size()) + " octets";
    const std::size_t next = cr + 2;
    if (next < out.size() && out[next] == ' ' && next + 1 < out.size() &&
        (static_cast<unsigned char>(out[next + 1]) & 0xC0) == 0x80)
      return "a fold inside a UTF-8 character";
    start = next;
  }
  return "";
}

// Checks the value helpers on one raw value: unescaping is stable through an
// escape, and a date reads back as it is formatted.
inline std::string check_value(std::string_view raw) {
  const std::string text = ical::text_unescape(raw);
  if (ical::text_unescape(ical::text_escape(text)) != text) return "escape/unescape changed a text";
  (void)ical::split_text_list(raw);
  if (auto d = ical::parse_date_or_datetime(raw)) {
    const std::string back =
        d->has_time ? ical::format_datetime(d->year, d->month, d->day, d->hour, d->minute, d->second)
                    : ical::format_date(d->year, d->month, d->day);
    if (raw.compare(0, back.size(), back) != 0) return "date " + std::string(raw) + " formats as " + back;
  }
  return "";
}

inline std::string check_values(const ical::Component& c) {
  for (const auto& item : c.items()) {
    std::string problem;
    if (const auto* p = std::get_if<ical::Property>(&item))
      problem = check_value(p->value());
    else
      problem = check_values(*std::get<ical::ComponentPtr>(item));
    if (!problem.empty()) return problem;
  }
  return "";
}

// "" when `text` is refused with a ParseError or survives the round trip;
// otherwise what went wrong. Any other exception escapes (a fault too).
inline std::string roundtrip_problem(std::string_view text) {
  ical::ComponentPtr first;
  try {
    first = ical::parse_calendar(text);
  } catch (const ical::ParseError&) {
    return "";
  }
  const std::string out = ical::serialize(*first);
  // Bytes after END:VCALENDAR are the file's own, kept as they were.
  const std::string_view lines = std::string_view(out).substr(0, out.size() - first->trailer().size());
  if (std::string problem = check_written_form(lines); !problem.empty()) return problem;
  if (!out.ends_with(first->trailer())) return "the text after END:VCALENDAR changed";
  ical::ComponentPtr second;
  try {
    second = ical::parse_calendar(out);
  } catch (const ical::ParseError& e) {
    return std::string("written text does not parse: ") + e.what();
  }
  if (!ical::same_tree(*first, *second)) return "the tree changed through write and parse";
  if (ical::serialize(*second) != out) return "writing again gave other bytes";
  return check_values(*first);
}

}  // namespace ical_check
