#include "store/event_record.h"

#include <ctime>
#include <memory>
#include <optional>

#include "base/utf8.h"
#include "base/trace.h"
#include "ical/datetime.h"
#include "ical/text.h"
#include "store/civil_time.h"
#include "store/event_texts.h"
#include "store/identifiers.h"
#include "store/store_error.h"
#include "store/vevent_props.h"
#include "store/view_notices.h"

namespace mobrin {
namespace {

// A short quoted name for an event in messages, cut on a character boundary.
std::string quoted(std::string_view text) {
  constexpr std::size_t kMax = 80;
  const bool cut = text.size() > kMax;
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about "\"" + string.
  std::string out = "\"";
  out += cut ? text.substr(0, utf8_prefix_bytes(text, kMax)) : text;
  out += cut ? "...\"" : "\"";
  return out;
}

// The local date of a CREATED or DTSTAMP value: one in UTC (ending in Z)
// is turned into the local date, as Mobrin writes them in UTC but orders by
// the local day of creation. nullopt when it is no date.
std::optional<Edate> ordering_date(std::string_view raw) {
  const auto v = ical::parse_date_or_datetime(raw);
  if (!v) return std::nullopt;
  if (!v->has_time || !ical::is_utc(raw)) return Edate::from_datetime(*v);
  // Civil seconds of a UTC value are seconds since the epoch.
  const std::time_t t = civil_seconds(*v);
  std::tm local{};
  if (!::localtime_r(&t, &local)) return Edate::from_datetime(*v);
  return Edate::from_datetime(datetime_of(local));
}

}  // namespace

EventDataPtr EventRecordMaker::make_record(const ical::ComponentPtr& vevent, Edate& date) {
  const VeventProps p = read_vevent_props(*vevent);
  const std::string summary = loaded_text(p.summary);
  auto where = [&](int line) {
    std::string event = p.uid ? "event " + quoted(ical::text_unescape(p.uid->value()))
                        : p.summary ? "event with summary " + quoted(summary)
                                    : std::string("event");
    return path_ + ", line " + std::to_string(line) + ": " + event;
  };
  // An event no day can show (a reply without DTSTART, a start date that
  // is no date) stays in its calendar untouched, written back as read;
  // refusing the whole calendar for it would hide every other event.
  const auto start = p.dtstart ? ical::parse_date_or_datetime(p.dtstart->value()) : std::nullopt;
  if (!start) {
    const std::string why = p.dtstart ? where(p.dtstart->source_line()) + " has DTSTART " +
                                            quoted(p.dtstart->value()) + ", which is no date"
                                      : where(vevent->source_line()) + " has no DTSTART";
    trace("not shown:", why);
    // Kept for the windows too, without the folder: a desktop start has no console.
    note_view_problem(key_, why.substr(path_.size() + 2) + "; it is not shown", false);
    return nullptr;
  }
  date = Edate::from_datetime(*start);
  // Ordering only sorts a day's events, so an odd or missing creation
  // date falls back rather than refusing the calendar.
  Edate orderby = date;
  for (const ical::Property* prop : {p.created, p.dtstamp})
    if (auto d = prop ? ordering_date(prop->value()) : std::nullopt) {
      orderby = *d;
      break;
    }
  // Some programs write events without a UID. They load under a key no
  // UID can have (their place among such events of the calendar, which a
  // save keeps), and their file keeps them as they are.
  const std::string uid = p.uid ? ical::text_unescape(p.uid->value())
                                : std::string(NO_UID_PREFIX) + key_ + " #" + std::to_string(++without_uid_);

  const std::string category = p.categories ? first_list_value(p.categories->value()) : std::string();

  auto record = reuse(vevent.get());
  if (!record) record = std::make_shared<EventData>();
  record->uid = uid;
  record->calendar = key_;
  record->summary = summary;
  record->description = loaded_text(p.description);
  record->category = std::move(category);
  record->orderby = orderby;
  record->veventobj = vevent;
  note_uid_in_use(uid);  // cheap for uids another program made
  return record;
}

EventDataPtr make_event_record(const std::string& key, const ical::ComponentPtr& vevent, Edate& date) {
  EventDataPtr record = EventRecordMaker(key, key).make_record(vevent, date);
  if (!record) throw StoreError("ValueError", key + ": an event without a usable DTSTART");
  return record;
}

}  // namespace mobrin
