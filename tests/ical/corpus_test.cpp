// The real calendars of the corpus: each usable file reads, writes back to the
// same content lines, and keeps every line it was not asked to change; each
// unusable file is refused with a reason and a line, never a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "../../fuzz/ical_roundtrip_check.h"
#include "base/utf8.h"
#include "ical/parse.h"
#include "ical/text.h"
#include "ical/write.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using ical::Component;
using ical::ComponentPtr;
using ical::Property;

// The order of directory iteration is unspecified, so the paths are sorted to give the tests the
// same sequence and the same order of messages on each run.
std::vector<fs::path> corpus_files() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(MOBRIN_CORPUS_DIR))
    if (entry.is_regular_file() && entry.path().extension() == ".ics") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

std::string short_name(const fs::path& p) {
  return fs::relative(p, MOBRIN_CORPUS_DIR).string();
}

// Content lines as a plain reading of the rules gives them: a leading BOM
// dropped, CR LF / LF / CR line ends, a line starting with a space or tab
// joined to the one before, empty lines dropped.
std::vector<std::string> content_lines(std::string text) {
  // The text is split on its own here, without the parser under test, so that the two can be
  // checked against each other.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  std::vector<std::string> physical;
  std::string cur;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      // CR LF is one line end: the LF is skipped here, otherwise it would end a second, empty
      // line.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      physical.push_back(cur);
      cur.clear();
    } else {
      cur += text[i];
    }
  }
  // A last line without a line end still counts.
  if (!cur.empty()) physical.push_back(cur);
  std::vector<std::string> lines;
  for (const auto& l : physical) {
    // Empty lines go before the folding check, so a continuation after a blank line still joins
    // the line before it: "A:1", "", " 2" gives "A:12". Only one leading space or tab is removed;
    // a second one belongs to the value.
    if (l.empty()) continue;
    if ((l[0] == ' ' || l[0] == '\t') && !lines.empty())
      lines.back() += l.substr(1);
    else
      lines.push_back(l);
  }
  return lines;
}

// Changes ASCII letters only, whatever the locale, so the bytes of multi-byte UTF-8 characters
// pass through untouched.
std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// What a file should give, worked out from its content lines alone: usable
// when it is UTF-8, holds one VCALENDAR, opens with BEGIN:VCALENDAR, and
// every BEGIN/END up to the matching END pairs up (whatever follows that END
// is kept as it is).
struct Expectation {
  bool usable = false;
  std::string why;  // for unusable files
};

// The order of the checks matters: the first one that fails names the kind, and later ones lean on
// earlier ones. For example, lines.front() needs at least one line, which the count of calendars
// has already proved by then.
Expectation classify(const std::string& bytes) {
  std::string_view body = bytes;
  if (body.rfind("\xEF\xBB\xBF", 0) == 0) body.remove_prefix(3);
  if (mobrin::utf8_first_invalid(body) != std::string::npos) return {false, "not UTF-8"};
  const auto lines = content_lines(bytes);
  int calendars = 0;
  // This counts over the whole text, including what follows the first calendar's END, so two
  // complete calendars one after the other are "several" and not one with a trailer.
  for (const auto& l : lines)
    if (upper(l) == "BEGIN:VCALENDAR") ++calendars;
  if (calendars == 0) return {false, "no VCALENDAR"};
  if (calendars > 1) return {false, "several VCALENDARs"};
  if (upper(lines.front()) != "BEGIN:VCALENDAR") return {false, "text before the VCALENDAR"};
  std::vector<std::string> open;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string u = upper(lines[i]);
    if (open.empty() && i > 0) break;  // the text after the VCALENDAR
    if (u.rfind("BEGIN:", 0) == 0) {
      open.push_back(u.substr(6));
    } else if (u.rfind("END:", 0) == 0) {
      // With VCALENDAR and VEVENT open, END:VCALENDAR meets VEVENT on top and does not pair. Both
      // names are in upper case by now, so begin:vevent pairs with END:VEVENT.
      if (open.back() != u.substr(4)) return {false, "BEGIN/END do not pair"};
      open.pop_back();
    }
  }
  if (!open.empty()) return {false, "cut short"};
  return {true, ""};
}

// The parser's reasons for each unusable kind (a name in a reason varies).
bool reason_fits(const std::string& why, const std::string& reason) {
  auto starts = [&](const char* s) { return reason.rfind(s, 0) == 0; };
  auto has = [&](const char* s) { return reason.find(s) != std::string::npos; };
  if (why == "not UTF-8") return reason == "invalid UTF-8";
  // One kind allows several reasons, because the kind says nothing about which offending line
  // comes first: a file without a VCALENDAR may open with plain text, with another component or
  // with a stray END.
  if (why == "no VCALENDAR")
    return reason == "no VCALENDAR" || reason == "text before BEGIN:VCALENDAR" ||
           (starts("component ") && has(" outside VCALENDAR")) ||
           (starts("END:") && has(" without BEGIN"));
  if (why == "several VCALENDARs")
    return reason == "a second VCALENDAR" || reason == "text before BEGIN:VCALENDAR" ||
           (starts("component ") && has(" outside VCALENDAR"));
  if (why == "text before the VCALENDAR")
    return reason == "text before BEGIN:VCALENDAR" || (starts("component ") && has(" outside VCALENDAR"));
  if (why == "BEGIN/END do not pair") return starts("END:") && has(" does not match BEGIN:");
  if (why == "cut short") return starts("file ends inside ");
  // An unknown kind fits no reason, so a new kind in classify needs its own branch here or its
  // files fail the test.
  return false;
}

// Collects at every depth, a parent before the events inside it, in the order of the items. The
// replacing test relies on this order to match events by index before and after writing.
std::vector<ComponentPtr> all_events(const Component& c) {
  std::vector<ComponentPtr> out;
  for (const auto& item : c.items())
    if (const auto* child = std::get_if<ComponentPtr>(&item)) {
      if ((*child)->name() == "VEVENT") out.push_back(*child);
      const auto inner = all_events(**child);
      out.insert(out.end(), inner.begin(), inner.end());
    }
  return out;
}

// The owner decides, not just the property name: the DESCRIPTION of an alarm inside an event
// belongs to the alarm, so it must survive and is still compared.
bool is_replaced(const Component& owner, const Component::Item& item) {
  if (owner.name() != "VEVENT") return false;
  const auto* p = std::get_if<Property>(&item);
  return p && (p->name() == "SUMMARY" || p->name() == "DESCRIPTION" || p->name() == "CATEGORIES");
}

// Compares two trees leaving out the three replaced properties of events.
// Returns "" when the rest is the same.
std::string compare_kept(const Component& a, const Component& b) {
  if (a.name() != b.name() || a.begin_line() != b.begin_line() || a.end_line() != b.end_line())
    return "component " + a.name() + " changed";
  // These point into the items of a and b, so both trees must stay unchanged while the comparison
  // runs.
  std::vector<const Component::Item*> x, y;
  for (const auto& item : a.items())
    if (!is_replaced(a, item)) x.push_back(&item);
  for (const auto& item : b.items())
    if (!is_replaced(b, item)) y.push_back(&item);
  if (x.size() != y.size()) return "items of " + a.name() + " added or lost";
  for (std::size_t i = 0; i < x.size(); ++i) {
    // Equal variant indexes mean both items are properties or both are components. Without this
    // check std::get on the second item could throw instead of reporting a difference.
    if (x[i]->index() != y[i]->index()) return "order in " + a.name() + " changed";
    if (const auto* p = std::get_if<Property>(x[i])) {
      if (!(*p == std::get<Property>(*y[i]))) return "property changed: " + std::string(p->line());
    } else if (auto d = compare_kept(*std::get<ComponentPtr>(*x[i]), *std::get<ComponentPtr>(*y[i]));
               !d.empty()) {
      return d;
    }
  }
  return "";
}

TEST(Corpus, EveryFileIsReadOrRefusedAsItsContentSays) {
  const auto files = corpus_files();
  ASSERT_FALSE(files.empty()) << "no corpus at " << MOBRIN_CORPUS_DIR;
  int usable = 0, refused = 0;
  std::map<std::string, int> by_kind;
  for (const auto& path : files) {
    const std::string bytes = testsupport::slurp(path);
    const Expectation expect = classify(bytes);
    const std::string name = short_name(path);
    try {
      const auto cal = ical::parse_calendar(bytes);
      EXPECT_TRUE(expect.usable) << name << " parsed, but it is unusable: " << expect.why;
      ++usable;
    } catch (const ical::ParseError& e) {
      EXPECT_FALSE(expect.usable) << name << " refused: " << e.what();
      // A file refused against expectation is not counted, so the sum at the end falls short as
      // well. Exceptions other than ParseError are not caught and fail the test.
      if (!expect.usable) {
        EXPECT_TRUE(reason_fits(expect.why, e.reason()))
            << name << ": expected a reason for '" << expect.why << "', got: " << e.what();
        // "no VCALENDAR" is a statement about the whole file, so it is the one reason that need
        // not name a line.
        if (e.reason() != "no VCALENDAR") {
          EXPECT_GT(e.line(), 0) << name;
        }
        ++refused;
        ++by_kind[expect.why];
      }
    }
  }
  std::cout << "corpus: " << files.size() << " files, " << usable << " read, " << refused
            << " refused";
  for (const auto& [kind, n] : by_kind) std::cout << "; " << kind << ": " << n;
  std::cout << "\n";
  EXPECT_EQ(usable + refused, static_cast<int>(files.size()));
}

TEST(Corpus, WritingBackKeepsEveryContentLine) {
  int checked = 0, folded_differently = 0;
  for (const auto& path : corpus_files()) {
    const std::string bytes = testsupport::slurp(path);
    if (!classify(bytes).usable) continue;
    const std::string name = short_name(path);
    const auto cal = ical::parse_calendar(bytes);
    const std::string out = ical::serialize(*cal);
    // The trailer, the text after the calendar's END, is kept as it was read and need not follow
    // the writer's form, so it is cut off the end before the check.
    EXPECT_EQ(ical_check::check_written_form(
                  std::string_view(out).substr(0, out.size() - cal->trailer().size())),
              "")
        << name;
    const auto before = content_lines(bytes);
    const auto after = content_lines(out);
    // The loop below uses one index for both lists, so a difference in length has to stop the test
    // here.
    ASSERT_EQ(before.size(), after.size()) << name;
    for (std::size_t i = 0; i < before.size(); ++i)
      ASSERT_EQ(before[i], after[i]) << name << ", content line " << i + 1;
    EXPECT_EQ(ical_check::roundtrip_problem(bytes), "") << name;
    // The content lines are equal by now, so differing bytes come from what content_lines drops or
    // joins.
    if (out != bytes) ++folded_differently;
    ++checked;
  }
  std::cout << "round trip: " << checked << " files keep every content line ("
            << folded_differently << " differ in line ends, folding or blank lines only)\n";
  // Without this the test would pass having checked nothing if classify called every file
  // unusable.
  EXPECT_GT(checked, 0);
}

TEST(Corpus, ReplacingEventTextsKeepsEverythingElse) {
  const std::string emoji = "\xF0\x9F\x98\x80";
  int files_checked = 0, events_checked = 0;
  for (const auto& path : corpus_files()) {
    const std::string bytes = testsupport::slurp(path);
    if (!classify(bytes).usable) continue;
    const std::string name = short_name(path);
    // The file is parsed twice to get two separate trees: one is edited, the other stays as the
    // reference for compare_kept.
    const auto original = ical::parse_calendar(bytes);
    const auto edited = ical::parse_calendar(bytes);
    // The pointers lead to the components of the edited tree itself, so changes made through them
    // show up when it is serialized.
    const auto events = all_events(*edited);
    for (std::size_t i = 0; i < events.size(); ++i) {
      Component& ev = *events[i];
      const std::string n = std::to_string(i);
      ev.remove_all("SUMMARY");
      // The comma, semicolon and backslash need escaping in a text value, and the emoji takes four
      // bytes. The event's number makes each text distinct, so swapped events would be noticed.
      ev.add(Property("SUMMARY", "", ical::text_escape("Summary " + n + ", a; b\\c " + emoji)));
      ev.remove_all("DESCRIPTION");
      // The newline must be written as an escape, and the 80 x's push the line past the 75 octets
      // at which iCalendar lines are folded.
      ev.add(Property("DESCRIPTION", "",
                      ical::text_escape("Line one of " + n + "\nline two, " + std::string(80, 'x') +
                                        " caf\xC3\xA9 " + emoji + emoji + emoji)));
      ev.remove_all("CATEGORIES");
      // The items are escaped one by one and joined with a bare comma. The comma inside "Work,
      // home" is thus text while the other separates, and reading back gives two items, not three.
      ev.add(Property("CATEGORIES", "", ical::text_escape("Work, home") + "," + ical::text_escape(n)));
    }
    const auto reread = ical::parse_calendar(ical::serialize(*edited));
    // The new properties may stand elsewhere in the event than the old ones did; compare_kept
    // leaves them out on both sides, so only the order of the remaining items counts.
    EXPECT_EQ(compare_kept(*original, *reread), "") << name;
    const auto reread_events = all_events(*reread);
    ASSERT_EQ(reread_events.size(), events.size()) << name;
    for (std::size_t i = 0; i < reread_events.size(); ++i) {
      const Component& ev = *reread_events[i];
      const std::string n = std::to_string(i);
      ASSERT_EQ(ev.find_all("SUMMARY").size(), 1u) << name;
      ASSERT_EQ(ev.find_all("DESCRIPTION").size(), 1u) << name;
      ASSERT_EQ(ev.find_all("CATEGORIES").size(), 1u) << name;
      EXPECT_EQ(ical::text_unescape(ev.find("SUMMARY")->value()), "Summary " + n + ", a; b\\c " + emoji);
      EXPECT_EQ(ical::text_unescape(ev.find("DESCRIPTION")->value()),
                "Line one of " + n + "\nline two, " + std::string(80, 'x') + " caf\xC3\xA9 " + emoji +
                    emoji + emoji);
      EXPECT_EQ(ical::split_text_list(ev.find("CATEGORIES")->value()),
                (std::vector<std::string>{"Work, home", n}));
    }
    events_checked += static_cast<int>(events.size());
    ++files_checked;
  }
  std::cout << "edit: " << files_checked << " files, " << events_checked
            << " events with SUMMARY, DESCRIPTION and CATEGORIES replaced\n";
  // Guards against a corpus without usable events, where the loops above would check nothing.
  EXPECT_GT(events_checked, 0);
}

}  // namespace
