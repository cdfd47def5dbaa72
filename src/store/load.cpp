#include "store/load.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string_view>

#include "base/platform.h"
#include "base/trace.h"
#include "base/utf8.h"
#include "ical/datetime.h"
#include "ical/parse.h"
#include "ical/text.h"
#include "store/backslash.h"
#include "store/file_io.h"
#include "store/identifiers.h"
#include "store/store_error.h"
#include "store/store_startup.h"
#include "store/tables.h"

namespace mobrin {
namespace {

using namespace std::string_view_literals;

bool ends_with_ics(std::string_view name) {
  if (name.size() < 4) return false;
  std::string_view ext = name.substr(name.size() - 4);
  if (!RunningOnWindows) return ext == ".ics";
  for (std::size_t i = 0; i < 4; ++i)
    if (std::tolower(static_cast<unsigned char>(ext[i])) != ".ics"[i]) return false;
  return true;
}

// A short quoted name for an event in messages, cut on a character boundary.
std::string quoted(std::string_view text) {
  constexpr std::size_t kMax = 80;
  if (text.size() <= kMax) return "\"" + std::string(text) + "\"";
  std::size_t cut = kMax;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return "\"" + std::string(text.substr(0, cut)) + "...\"";
}

// The `\"` rule: a backslash directly before a double quote is dropped.
std::string drop_quote_escapes(std::string text) {
  std::size_t pos = text.find("\\\"");
  if (pos == std::string::npos) return text;
  std::size_t out = pos;
  for (std::size_t i = pos; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '"') continue;
    text[out++] = text[i];
  }
  text.resize(out);
  return text;
}

// The first value of a multi-valued TEXT such as CATEGORIES: the part
// before the first comma that no backslash escapes, unescaped (the same
// value ical::split_text_list gives first, without splitting the rest).
std::string first_list_value(std::string_view raw) {
  std::size_t i = 0;
  while (i < raw.size() && raw[i] != ',') i += raw[i] == '\\' ? 2 : 1;
  return ical::text_unescape(raw.substr(0, std::min(i, raw.size())));
}

std::string loaded_text(const ical::Property* p) {
  if (!p) return {};
  std::string text = drop_quote_escapes(ical::text_unescape(p->value()));
  if (!retain_literal_backslashes()) return text;
  return backslash_unescape(text);
}

// The properties a load reads, first occurrence of each, in one pass.
struct EventProps {
  const ical::Property* dtstart = nullptr;
  const ical::Property* dtstamp = nullptr;
  const ical::Property* uid = nullptr;
  const ical::Property* created = nullptr;
  const ical::Property* summary = nullptr;
  const ical::Property* description = nullptr;
  const ical::Property* categories = nullptr;
};

EventProps find_props(const ical::Component& vevent) {
  EventProps p;
  for (const auto& item : vevent.items()) {
    const auto* prop = std::get_if<ical::Property>(&item);
    if (!prop) continue;
    const std::string_view n = prop->name();
    const ical::Property** slot = nullptr;
    if (n == "DTSTART"sv) slot = &p.dtstart;
    else if (n == "DTSTAMP"sv) slot = &p.dtstamp;
    else if (n == "UID"sv) slot = &p.uid;
    else if (n == "CREATED"sv) slot = &p.created;
    else if (n == "SUMMARY"sv) slot = &p.summary;
    else if (n == "DESCRIPTION"sv) slot = &p.description;
    else if (n == "CATEGORIES"sv) slot = &p.categories;
    if (slot && !*slot) *slot = prop;
  }
  return p;
}

class EventLoader {
 public:
  EventLoader(const std::string& path, const std::string& key) : path_(path), key_(key) {}

  void load(const ical::ComponentPtr& vevent) {
    const EventProps p = find_props(*vevent);
    const std::string uid = p.uid ? ical::text_unescape(p.uid->value()) : std::string();
    const std::string summary = loaded_text(p.summary);
    auto where = [&](int line) {
      std::string event = p.uid ? "event " + quoted(uid)
                          : p.summary ? "event with summary " + quoted(summary)
                                      : std::string("event");
      return path_ + ", line " + std::to_string(line) + ": " + event;
    };
    for (auto [prop, name] : {std::pair{p.uid, "UID"}, {p.dtstamp, "DTSTAMP"}, {p.dtstart, "DTSTART"}})
      if (!prop) throw StoreError("ParseError", where(vevent->source_line()) + " has no " + name);

    auto date_of = [&](const ical::Property* prop) {
      auto v = ical::parse_date_or_datetime(prop->value());
      if (!v)
        throw StoreError("ValueError", where(prop->source_line()) + " has " + std::string(prop->name()) + " " +
                                           quoted(prop->value()) + ", which is no date");
      return Edate::from_datetime(*v);
    };
    const Edate date = date_of(p.dtstart);
    const Edate orderby = date_of(p.created ? p.created : p.dtstamp);

    const std::string category = p.categories ? first_list_value(p.categories->value()) : std::string();

    auto record = std::make_shared<EventData>();
    record->uid = uid;
    record->calendar = key_;
    record->summary = summary;
    record->description = loaded_text(p.description);
    record->category = std::move(category);
    record->orderby = orderby;
    record->veventobj = vevent;
    note_uid_in_use(uid);  // cheap for uids another program made
    EventsTable[date].set(uid, std::move(record));
  }

 private:
  const std::string& path_;
  const std::string& key_;
};

}  // namespace

namespace {

ical::ComponentPtr parse_checked(const std::string& path, std::string text) {
  try {
    return ical::parse_calendar(std::move(text));  // strict UTF-8 included
  } catch (const ical::ParseError& e) {
    // Bad encoding gets its own kind.
    if (e.invalid_utf8_at() != std::string::npos)
      throw StoreError("UnicodeDecodeError", path + ", line " + std::to_string(e.line()) +
                                                 ": invalid UTF-8 at byte " +
                                                 std::to_string(e.invalid_utf8_at()));
    throw StoreError("ParseError",
                     path + (e.line() > 0 ? ", line " + std::to_string(e.line()) : std::string()) +
                         ": " + e.reason());
  }
}

void add_calendar(const std::string& path, const std::string& key, const ical::ComponentPtr& calendar) {
  CalendarsTable.set(key, calendar);
  CalendarsDirty.set(key, false);
  EventLoader loader(path, key);
  for (const auto& item : calendar->items()) {
    const auto* child = std::get_if<ical::ComponentPtr>(&item);
    if (child && (*child)->name() == "VEVENT") loader.load(*child);
  }
}

// `text` with each byte that is not valid UTF-8 written as \xNN, so a
// message can name a file whose name is not text.
std::string escaped_invalid_utf8(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    std::uint32_t cp;
    const std::size_t len = utf8_decode(text, i, cp);
    if (len > 0) {
      out.append(text.substr(i, len));
      i += len;
    } else {
      static const char hex[] = "0123456789abcdef";
      const auto byte = static_cast<unsigned char>(text[i++]);
      out += "\\x";
      out += hex[byte >> 4];
      out += hex[byte & 15];
    }
  }
  return out;
}

void load_calendar_file(const std::string& path, const std::string& key) {
  trace("loading", path, "...");
  // The name is the calendar's name in every form and list; one that is
  // not text could be listed but never chosen, so the file is refused.
  if (utf8_first_invalid(key) != std::string_view::npos)
    throw StoreError("UnicodeDecodeError",
                     "The file name is not valid UTF-8 text; rename the file to use it as a "
                     "calendar: " + escaped_invalid_utf8(path));
  // The tree keeps the file's text and views it.
  add_calendar(path, key, parse_checked(path, read_file(path)));
}

}  // namespace

void load_calendar_text(const std::string& path, const std::string& key, std::string_view text) {
  add_calendar(path, key, parse_checked(path, std::string(text)));
}

std::vector<std::string> list_calendar_files(const std::string& folder) {
  std::vector<std::string> names;
  for (auto& entry : list_folder(folder))
    if (!entry.is_folder && entry.name[0] != '.' && ends_with_ics(entry.name))
      names.push_back(std::move(entry.name));
  return names;
}

void parse_ics_files() {
  const std::string folder = calendars_folder();
  trace("Parsing", folder);
  for (const std::string& name : list_calendar_files(folder))
    load_calendar_file(join_path(folder, name), name);
}

}  // namespace mobrin
