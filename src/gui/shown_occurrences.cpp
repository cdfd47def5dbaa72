#include "gui/shown_occurrences.h"

#include <future>
#include <memory>
#include <optional>
#include <system_error>

#include "store/hidden_calendars.h"
#include "store/queries.h"
#include "store/zones.h"

namespace mobrin {
namespace {

// The occurrences of the days from `first` to `last`.
struct Answer {
  Edate first, last;
  std::vector<DayOccurrences> days;
};

struct Prepared {
  std::unique_ptr<OccurrenceIndex> index;
  Answer answer;
};

struct Kept {
  // The zones every index converts with are made before this, so that at
  // exit they outlive it: its end waits for a thread still making an index.
  Kept() {
    local_zone();
    utc_zone();
  }
  ViewSettings settings;
  std::unique_ptr<OccurrenceIndex> index;
  // One being made by prepare_shown_occurrences(), for `settings`.
  std::future<Prepared> coming;
  // Its answer for the days it was asked, given to the first question for
  // exactly those days.
  std::optional<Answer> answer;
};

// Takes the index being made, once it is done.
void take_coming(Kept& k) {
  if (!k.coming.valid()) return;
  Prepared made = k.coming.get();
  k.index = std::move(made.index);
  k.answer = std::move(made.answer);
}

Kept& kept() {
  static Kept k;
  return k;
}

const OccurrenceIndex& index() {
  Kept& k = kept();
  take_coming(k);
  const ViewSettings now = view_settings();
  if (!k.index || !(now == k.settings)) {
    k.index.reset();
    k.answer.reset();
    k.settings = now;
    k.index = std::make_unique<OccurrenceIndex>(now);
  }
  return *k.index;
}

}  // namespace

const ViewSettings& shown_settings() {
  index();
  return kept().settings;
}

std::vector<DayOccurrences> shown_days(const Edate& first, const Edate& last) {
  const OccurrenceIndex& asked = index();
  Kept& k = kept();
  if (k.answer && k.answer->first == first && k.answer->last == last) {
    std::vector<DayOccurrences> days = std::move(k.answer->days);
    k.answer.reset();
    leave_out_hidden(days);
    return days;
  }
  std::vector<DayOccurrences> days = asked.days(first, last);
  leave_out_hidden(days);
  return days;
}

std::vector<Occurrence> shown_on(const Edate& date) {
  std::vector<DayOccurrences> days = index().days(date, date);
  if (days.empty()) return {};
  leave_out_hidden(days.front().occurrences);
  return std::move(days.front().occurrences);
}

std::optional<Occurrence> shown_occurrence(const EventData& record, const Edate& date) {
  for (Occurrence& o : shown_on(date))
    if (o.record.get() == &record) return std::move(o);
  return std::nullopt;
}

Edate shown_first_day(const EventData& record, const Edate& filed) {
  return index().first_day_of(record).value_or(filed);
}

Edate shown_next_day(const EventData& record, const Edate& filed, const Edate& from) {
  return index().next_day_of(record, from).value_or(filed);
}

bool shown_as_series(const EventData& record) {
  return shown_settings().expandrepeats && has_repeats(record);
}

void prepare_shown_occurrences(const Edate& first, const Edate& last) {
  Kept& k = kept();
  take_coming(k);
  const ViewSettings now = view_settings();
  if (k.index && now == k.settings) return;
  // Without repeats, spans and zones a question reads the table alone.
  if (!now.expandrepeats && !now.spandays && !now.localzones) return;
  k.index.reset();
  k.answer.reset();
  k.settings = now;
  try {
    k.coming = std::async(std::launch::async, [now, first, last] {
      Prepared made;
      made.index = std::make_unique<OccurrenceIndex>(now);
      made.answer = {first, last, made.index->days(first, last)};
      return made;
    });
  } catch (const std::system_error&) {
    // No thread to be had: the first question makes the index itself.
  }
}

void forget_shown_occurrences() {
  Kept& k = kept();
  if (k.coming.valid()) k.coming.wait();  // it reads the store: done before the store changes
  k.coming = {};
  k.index.reset();
  k.answer.reset();
}

void take_in_shown_occurrences(const std::string& calendar, const ical::Component* left,
                               const ical::Component* came) {
  Kept& k = kept();
  // One still being made may have read the store halfway through the edit.
  const bool kept_serves = !k.coming.valid() && k.index && view_settings() == k.settings &&
                           k.index->take_in(calendar, left, came);
  if (!kept_serves) {
    forget_shown_occurrences();
    return;
  }
  k.answer.reset();  // an answer made before the edit
}

std::string shown_prefix(const Occurrence& o, bool showtimes) {
  if (!showtimes || !shows_start_time(o)) return {};
  return start_time_text(o) + " ";
}

}  // namespace mobrin
