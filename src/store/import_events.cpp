/*
 * Reads calendar files for import, lists their events for display, and merges them into a copy of
 * a calendar. read_import_source turns away files that cannot be imported, so the merge works on
 * parsed trees with at least one event. ImportMerge takes the sources in order, comparing each
 * event with the state the earlier ones left, and only notes replacements, additions and time
 * zones; finish() then writes them into the copied tree. Event objects may be shared between the
 * calendar, the sources and the result, so an event is deep-copied before it is changed.
 */
#include "store/import_events.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/ascii.h"
#include "ical/datetime.h"
#include "ical/parse.h"
#include "ical/text.h"
#include "store/builtin_vtimezone.h"
#include "store/file_io.h"
#include "store/identifiers.h"
#include "store/store_error.h"

namespace mobrin {
namespace {

using ical::Component;
using ical::ComponentPtr;

// Methods whose events answer an invitation rather than being one.
const char* const ANSWER_METHODS[] = {"REPLY", "COUNTER", "REFRESH", "DECLINECOUNTER"};

std::string value_of(const Component& c, std::string_view name) {
  const ical::Property* p = c.find(name);
  return p ? std::string(p->value()) : std::string();
}

// The key an event is known by: its UID and, for one date of a series
// changed on its own, that date.
std::string event_key(const Component& vevent) {
  // The separator keeps the two parts from running together. A series itself has no RECURRENCE-ID
  // and so an empty second part, which keeps it apart from its own changed dates.
  return value_of(vevent, "UID") + '\x1f' + value_of(vevent, "RECURRENCE-ID");
}

long long sequence_of(const Component& vevent) {
  const std::string s = value_of(vevent, "SEQUENCE");
  // At most nine characters, all of them digits, get through, so stoll can neither overflow nor
  // throw; a missing or odd SEQUENCE counts as 0.
  if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::stoll(s);
}

// Whether `incoming` is a later version of `held`: a higher SEQUENCE, else
// a later DTSTAMP (both UTC stamps of one form, so text order is time order).
bool is_newer(const Component& incoming, const Component& held) {
  const long long a = sequence_of(incoming), b = sequence_of(held);
  if (a != b) return a > b;
  // A missing DTSTAMP is empty text and sorts before any stamp. Equal stamps are not newer, so the
  // held event stays.
  return value_of(incoming, "DTSTAMP") > value_of(held, "DTSTAMP");
}

bool is_cancelled(const Component& vevent) {
  return iequals(value_of(vevent, "STATUS"), "CANCELLED");
}

std::unordered_set<std::string> defined_tzids(const Component& calendar) {
  std::unordered_set<std::string> out;
  for (const ComponentPtr& vtz : calendar.children("VTIMEZONE")) out.insert(value_of(*vtz, "TZID"));
  return out;
}

// Every TZID the event's properties name, in order of first use.
std::vector<std::string> tzids_used(const Component& vevent) {
  // A vector rather than a set, because this order becomes the order in which new zones are
  // written.
  std::vector<std::string> out;
  for (const Component::Item& item : vevent.items()) {
    const auto* p = std::get_if<ical::Property>(&item);
    if (!p) continue;
    if (auto tzid = p->param("TZID"); tzid && !tzid->empty() &&
                                      std::find(out.begin(), out.end(), *tzid) == out.end())
      out.push_back(*tzid);
  }
  return out;
}

std::optional<Edate> start_date(const Component& vevent) {
  const ical::Property* p = vevent.find("DTSTART");
  if (!p) return std::nullopt;
  const auto v = ical::parse_date_or_datetime(p->value());
  if (!v) return std::nullopt;
  return Edate(v->month, v->day, v->year);
}

std::string two_digits(int n) { return std::string(1, char('0' + n / 10 % 10)) + char('0' + n % 10); }

std::string one_line(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  return text;
}

// The new calendar being built, with the indexes the merge needs.
class ImportMerge {
 public:
  explicit ImportMerge(const Component& calendar)
      : tree_(std::make_shared<Component>(calendar)), tzids_(defined_tzids(calendar)) {
    // Where two events share a key, the last one is the one matched and replaced.
    for (const ComponentPtr& e : calendar.children("VEVENT")) current_[event_key(*e)] = e;
    // A snapshot of the calendar's own events: current_ moves on with each replacement, while
    // finish() needs the first pointers to find them in the tree.
    originals_ = current_;
  }

  void take(const ImportSource& source) {
    std::unordered_map<std::string, ComponentPtr> zones;
    for (const ComponentPtr& vtz : source.tree->children("VTIMEZONE")) zones.emplace(value_of(*vtz, "TZID"), vtz);
    for (ComponentPtr vevent : source.tree->children("VEVENT")) {
      if (source.cancels) {
        cancel(*vevent);
        continue;
      }
      if (!vevent->has("UID")) {
        // The new UID goes on a copy, so the source tree stays as read. As the UID is made afresh,
        // importing such an event again adds it again.
        vevent = ical::deep_copy(*vevent);
        vevent->add(ical::Property("UID", "", new_unique_uid()));
      }
      // An event that was turned away brings no zones, so no VTIMEZONE is added on its account.
      if (put(vevent)) bring_zones(*vevent, zones);
    }
  }

  // Runs once, after the last take(): it hands out the tree itself and moves the new zones away.
  ImportResult finish() {
    if (!replaced_.empty()) {
      std::unordered_map<const Component*, ComponentPtr> by_original;
      // The keys in replaced_ come from the calendar, so at() finds them. Children are matched by
      // address, which relies on the copied tree holding the same child pointers as the calendar.
      for (const auto& [key, fresh] : replaced_) by_original[originals_.at(key).get()] = fresh;
      tree_->replace_children([&by_original](const ComponentPtr& child) {
        const auto found = by_original.find(child.get());
        return found == by_original.end() ? child : found->second;
      });
    }
    // Added events go in before the zones: in a calendar without components, insert_zones then
    // finds the first of them and puts the zones ahead of it.
    for (const ComponentPtr& e : added_) tree_->add_child(e);
    insert_zones();
    ImportResult out;
    out.counts = counts_;
    out.tree = tree_;
    // left and came are filled in step, so left[i] gave way to came[i]; the purely added events
    // follow in came alone.
    for (const auto& [key, fresh] : replaced_) {
      out.left.push_back(originals_.at(key));
      out.came.push_back(fresh);
    }
    out.came.insert(out.came.end(), added_.begin(), added_.end());
    for (const ComponentPtr& e : out.came)
      if (const auto d = start_date(*e); d && (!out.first_date || *d < *out.first_date)) out.first_date = d;
    return out;
  }

 private:
  // Puts `vevent` in its place; false when the calendar's is as new.
  bool put(const ComponentPtr& vevent) {
    const std::string key = event_key(*vevent);
    const auto found = current_.find(key);
    if (found == current_.end()) {
      current_[key] = vevent;
      added_index_[key] = added_.size();
      added_.push_back(vevent);
      ++counts_.added;
      return true;
    }
    // The comparison is with the event as it stands now, so a later file meets what an earlier one
    // brought, and one event can count as added and then again as updated.
    if (!is_newer(*vevent, *found->second)) {
      ++counts_.already;
      return false;
    }
    swap_in(key, vevent);
    ++counts_.updated;
    return true;
  }

  void cancel(const Component& notice) {
    const auto found = current_.find(event_key(notice));
    if (found == current_.end()) {
      ++counts_.not_found;
      return;
    }
    if (is_cancelled(*found->second)) {
      ++counts_.already;
      return;
    }
    // The held event may belong to the caller's calendar or to a source, so the status is set on a
    // copy. SEQUENCE and DTSTAMP stay, and a newer version in a later file can still replace it.
    ComponentPtr marked = ical::deep_copy(*found->second);
    marked->replace(ical::Property("STATUS", "", "CANCELLED"));
    swap_in(found->first, marked);
    ++counts_.updated;
  }

  // `held` (the calendar's, or one added by this import) gives way to `fresh`.
  // The event known by `key` (the calendar's, or one this import added)
  // gives way to `fresh`.
  void swap_in(const std::string& key, const ComponentPtr& fresh) {
    // An event this import added has no original in the tree, so it is overwritten in its slot in
    // added_ and goes in once, in its last version.
    if (const auto added = added_index_.find(key); added != added_index_.end()) added_[added->second] = fresh;
    else replaced_[key] = fresh;  // the tree still holds the original until finish()
    current_[key] = fresh;
  }

  void bring_zones(const Component& vevent, const std::unordered_map<std::string, ComponentPtr>& zones) {
    for (const std::string& tzid : tzids_used(vevent)) {
      if (tzid == "UTC" || tzids_.count(tzid)) continue;
      ComponentPtr vtz;
      if (const auto found = zones.find(tzid); found != zones.end()) vtz = found->second;
      else vtz = vtimezone_for(tzid);
      if (!vtz) continue;  // a zone nobody defines: the event keeps its TZID as written
      // Recorded only once a definition is found, so a zone this file lacks can still come from a
      // later one.
      tzids_.insert(tzid);
      new_zones_.push_back(vtz);
    }
  }

  // New VTIMEZONEs go after the calendar's own, else before its first component.
  void insert_zones() {
    if (new_zones_.empty()) return;
    const auto& items = tree_->items();
    std::size_t at = items.size();
    for (std::size_t i = 0; i < items.size(); ++i)
      if (std::holds_alternative<ComponentPtr>(items[i])) {
        at = i;
        break;
      }
    // Moves past the last VTIMEZONE: with the items PRODID, VTIMEZONE, VEVENT the first component
    // is at 1 and the zones go in at 2.
    for (std::size_t i = at; i < items.size(); ++i)
      if (const auto* c = std::get_if<ComponentPtr>(&items[i]); c && iequals((*c)->name(), "VTIMEZONE")) at = i + 1;
    tree_->replace_child_run(at, 0, std::move(new_zones_));
  }

  ComponentPtr tree_;
  std::unordered_set<std::string> tzids_;
  std::unordered_map<std::string, ComponentPtr> current_;  // key -> the event now
  std::vector<ComponentPtr> added_;
  std::unordered_map<std::string, std::size_t> added_index_;
  std::unordered_map<std::string, ComponentPtr> originals_;  // key -> the calendar's event
  std::unordered_map<std::string, ComponentPtr> replaced_;   // key -> what replaces the calendar's
  std::vector<ComponentPtr> new_zones_;
  ImportCounts counts_;
};

}  // namespace

ImportSource read_import_source(const std::string& path) {
  std::string text = read_file(path);
  ImportSource source;
  source.path = path;
  try {
    source.tree = ical::parse_calendar(std::move(text));
  } catch (const ical::ParseError& e) {
    throw StoreError("ParseError", "Not an iCalendar file: " + path + "\n" + e.what());
  }
  const std::string method = std::string(source.tree->find("METHOD") ? source.tree->find("METHOD")->value() : "");
  // Tested before the search for events, so that a reply without any is reported as a reply.
  for (const char* answer : ANSWER_METHODS)
    if (iequals(method, answer))
      throw StoreError("ValueError", "An answer to an invitation (METHOD:" + method +
                                         "), not events to import: " + path);
  source.cancels = iequals(method, "CANCEL");
  if (!source.tree->has_child("VEVENT")) throw StoreError("ValueError", "No events in " + path);
  return source;
}

std::vector<ImportRow> import_rows(const std::vector<ImportSource>& sources) {
  std::vector<ImportRow> rows;
  for (const ImportSource& source : sources)
    for (const ComponentPtr& vevent : source.tree->children("VEVENT")) {
      ImportRow row;
      row.cancels = source.cancels;
      if (const ical::Property* p = vevent->find("DTSTART"))
        if (const auto v = ical::parse_date_or_datetime(p->value())) {
          // A DTSTART of 20240305T090700 gives "2024-03-05" and "09:07"; the time is the one
          // written there, with no conversion between zones.
          row.date = std::to_string(v->year) + '-' + two_digits(v->month) + '-' + two_digits(v->day);
          row.time = v->has_time ? two_digits(v->hour) + ':' + two_digits(v->minute) : "all day";
        }
      row.summary = one_line(ical::text_unescape(value_of(*vevent, "SUMMARY")));
      rows.push_back(std::move(row));
    }
  return rows;
}

std::string import_summary(const ImportCounts& c) {
  std::string text = std::to_string(c.added) + " added, " + std::to_string(c.updated) + " updated, " +
                     std::to_string(c.already) + " already there";
  if (c.not_found != 0)
    text += ", " + std::to_string(c.not_found) +
            (c.not_found == 1 ? " cancellation for an event not in the calendar"
                              : " cancellations for events not in the calendar");
  return text;
}

ImportResult merge_import(const ical::Component& calendar, const std::vector<ImportSource>& sources) {
  ImportMerge merge(calendar);
  for (const ImportSource& source : sources) merge.take(source);
  return merge.finish();
}

}  // namespace mobrin
