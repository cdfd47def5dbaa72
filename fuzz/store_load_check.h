#pragma once
// The store's load-save-load property, shared by the fuzz target and the
// regression test: a calendar text that loads is written back (untouched,
// then with every event updated to its own texts) and loaded again, and
// every record keeps its fields. Header-only so both builds compile it
// with their own flags.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <typeinfo>
#include <vector>

#include "config/attribute_proxy.h"
#include "ical/datetime.h"
#include "ical/component.h"
#include "base/utf8.h"
#include "store/backslash.h"
#include "store/edit.h"
#include "store/file_io.h"
#include "store/identifiers.h"
#include "store/load.h"
#include "store/save.h"
#include "store/save_reporter.h"
#include "store/store_error.h"
#include "store/store_startup.h"
#include "store/tables.h"

namespace store_check {

// Any popup of a save is a fault here: the folder is always writable.
class PopupRecorder : public mobrin::SaveReporter {
 public:
  void error(const std::string& title, const std::string& message) override { add(title, message); }
  void warning(const std::string& title, const std::string& message) override { add(title, message); }
  std::string popups;

 private:
  void add(const std::string& title, const std::string& message) { popups += title + ": " + message + "\n"; }
};

struct Fields {
  std::string calendar, summary, description, category;
  mobrin::Edate orderby;
  bool operator==(const Fields&) const = default;
};
// (date, uid) -> the record's fields.
using Records = std::map<std::tuple<int, int, int, std::string>, Fields>;

inline Records snapshot() {
  Records out;
  for (const auto& [date, day] : mobrin::EventsTable)
    for (const auto& [uid, r] : day)
      out[{date.year, date.month, date.day, uid}] = {r->calendar, r->summary, r->description,
                                                     r->category, r->orderby};
  return out;
}

inline std::string show(const Records::key_type& k) {
  return std::to_string(std::get<1>(k)) + "/" + std::to_string(std::get<2>(k)) + "/" +
         std::to_string(std::get<0>(k)) + " uid \"" + std::get<3>(k) + "\"";
}

inline std::string compare(const Records& want, const Records& got, const char* stage) {
  for (const auto& [k, f] : want) {
    auto it = got.find(k);
    if (it == got.end()) return std::string(stage) + ": event lost: " + show(k);
    const Fields& g = it->second;
    if (g.summary != f.summary) return std::string(stage) + ": summary changed: " + show(k);
    if (g.description != f.description) return std::string(stage) + ": description changed: " + show(k);
    if (g.category != f.category) return std::string(stage) + ": category changed: " + show(k);
    if (!(g.orderby == f.orderby)) return std::string(stage) + ": orderby changed: " + show(k);
    if (g.calendar != f.calendar) return std::string(stage) + ": calendar changed: " + show(k);
  }
  for (const auto& [k, f] : got)
    if (!want.count(k)) return std::string(stage) + ": event appeared: " + show(k);
  return "";
}

// The load-time rule for a text the store wrote itself with the backslash
// setting off: a backslash before a double quote is dropped once more.
inline std::string drop_quote_escape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '"')) out += text[i];
  return out;
}

class Session {
 public:
  // `folder` must exist and be writable; the calendar is written there.
  explicit Session(std::string folder) : folder_(std::move(folder)) {}

  // "" when `text` is refused with a StoreError or survives; else the fault.
  std::string problem(std::string_view text, bool retain_backslashes) {
    using namespace mobrin;
    retain_ = retain_backslashes;
    loaded_ = false;
    Configs = AttributeProxy(Value(Value::Mapping{{"icspath", Value(folder_)},
                                                  {"maxbackups", Value(1)},
                                                  {"retainLiteralBackslashes", Value(retain_backslashes)}}),
                             Value(), false);
    set_clock_source([] { return std::time_t(1709647629); });  // 2024-03-05, any zone
    PopupRecorder recorder;
    SaveReporter* before = set_save_reporter(&recorder);
    std::string result;
    try {
      result = run(text, recorder);
      if (result.empty() && mobrin::utf8_first_invalid(text) == std::string::npos)
        result = typed(text, recorder);
    } catch (const std::exception& e) {
      result = std::string("unexpected ") + typeid(e).name() + ": " + e.what();
    }
    set_save_reporter(before);
    set_clock_source({});
    std::remove(path().c_str());
    store_startup();
    return result;
  }

 private:
  std::string path() const { return mobrin::join_path(folder_, kName); }

  static std::string load(std::string_view text) {
    mobrin::store_startup();
    try {
      mobrin::load_calendar_text(mobrin::join_path("fuzz", kName), kName, text);
    } catch (const mobrin::StoreError& e) {
      return e.kind() + ": " + e.what();
    }
    return "";
  }

  // Marks the calendar changed, writes it, checks the flag and the popups,
  // and loads the written file. Returns a fault or "".
  std::string save_and_reload(PopupRecorder& recorder, const char* stage) {
    mobrin::CalendarsDirty.set(kName, true);
    mobrin::generate_ics_files();
    if (!recorder.popups.empty()) return std::string(stage) + ": save reported " + recorder.popups;
    if (*mobrin::CalendarsDirty.find(kName)) return std::string(stage) + ": still flagged after the save";
    written_ = mobrin::read_file(path());
    if (std::string err = load(written_); !err.empty())
      return std::string(stage) + ": the saved file does not load: " + err;
    return "";
  }

  std::string run(std::string_view text, PopupRecorder& recorder) {
    using namespace mobrin;
    if (!load(text).empty()) return "";  // refused cleanly
    loaded_ = true;
    const ical::ComponentPtr first = CalendarsTable.at(kName);
    const bool had_events = first->has_child("VEVENT");
    Records want = snapshot();

    // 1. Untouched: same records, same tree (plus the generated sole event).
    if (std::string p = save_and_reload(recorder, "untouched"); !p.empty()) return p;
    Records got = snapshot();
    if (!had_events) {
      if (got.size() != 1) return "untouched: an empty calendar did not get one sole event";
      const Fields& sole = got.begin()->second;
      if (sole.summary != "Mobrin-generated event" || sole.category != "_dark red")
        return "untouched: the sole event is not the generated one";
      want = got;
    }
    if (std::string p = compare(want, got, "untouched"); !p.empty()) return p;
    if (!ical::same_tree(*first, *CalendarsTable.at(kName)))
      return "untouched: the calendar's tree changed through the save";

    // 2. Every event updated with its own texts, as a dialog's Update does.
    const Edate today = local_today();
    Records expect;
    std::vector<std::pair<Edate, EventDataPtr>> stored;
    for (const auto& [date, day] : EventsTable)
      for (const auto& [uid, r] : day) stored.emplace_back(date, r);
    for (const auto& [date, r] : stored) {
      EventData typed;
      typed.summary = r->summary;
      typed.description = r->description;
      typed.category = r->category;
      // A CREATED that is no date does not order: DTSTAMP does, which an
      // update sets to now.
      const ical::Property* created = r->veventobj->find("CREATED");
      const bool has_created = created && ical::parse_date_or_datetime(created->value());
      update_event_data(date, r, typed);
      Fields f{r->calendar, r->summary, r->description, r->category, has_created ? r->orderby : today};
      if (!retain_) {
        f.summary = drop_quote_escape(f.summary);
        f.description = drop_quote_escape(f.description);
      }
      expect[{date.year, date.month, date.day, r->uid}] = f;
    }
    if (std::string p = save_and_reload(recorder, "updated"); !p.empty()) return p;
    return compare(expect, snapshot(), "updated");
  }

  // Any text a user may type (valid UTF-8) as a new event's summary,
  // description and category, a third of the input each: saved and loaded
  // again it reads back as typed, up to the documented load rules.
  std::string typed(std::string_view text, PopupRecorder& recorder) {
    using namespace mobrin;
    if (std::string err = load(kEmptyCalendar); !err.empty()) return "the empty calendar does not load: " + err;
    auto cut = [&](std::size_t at) {  // a boundary that splits no character
      while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
      return at;
    };
    const std::size_t a = cut(text.size() / 3), b = cut(2 * text.size() / 3);
    auto record = std::make_shared<EventData>();
    record->uid = new_unique_uid();
    record->calendar = kName;
    record->summary = std::string(text.substr(0, a));
    record->description = std::string(text.substr(a, b - a));
    record->category = std::string(text.substr(b));
    add_event_data(Edate(2, 29, 2024), record);
    if (std::string p = save_and_reload(recorder, "typed"); !p.empty()) return p;
    const DayEvents* day = nullptr;
    if (auto it = EventsTable.find(Edate(2, 29, 2024)); it != EventsTable.end()) day = &it->second;
    const EventDataPtr* back = day ? day->find(record->uid) : nullptr;
    if (!back) return "typed: the new event was not read back";
    // Line breaks come back as LF; the load's backslash rules apply.
    auto expect = [&](const std::string& t) {
      std::string s = backslash_escape(line_feeds(t));
      if (!retain_) s = drop_quote_escape(s);
      return backslash_unescape(s);
    };
    if ((*back)->summary != expect(record->summary)) return "typed: summary read back differently";
    if ((*back)->description != expect(record->description)) return "typed: description read back differently";
    if ((*back)->category != line_feeds(record->category)) return "typed: category read back differently";
    if (!((*back)->orderby == local_today())) return "typed: orderby is not the day it was made";
    return "";
  }

  static std::string line_feeds(const std::string& t) {
    std::string out;
    for (std::size_t i = 0; i < t.size(); ++i) {
      if (t[i] == '\r') {
        out += '\n';
        if (i + 1 < t.size() && t[i + 1] == '\n') ++i;
      } else {
        out += t[i];
      }
    }
    return out;
  }

  static constexpr const char* kEmptyCalendar =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//fuzz//EN\r\nEND:VCALENDAR\r\n";
  static constexpr const char* kName = "fuzz.ics";
  std::string folder_;
  std::string written_;
  bool retain_ = false;
  bool loaded_ = false;

 public:
  // Whether the last input loaded (and so went through every stage).
  bool loaded() const { return loaded_; }
};

}  // namespace store_check
