#include "gui/shown_occurrences.h"

#include <memory>

#include "store/queries.h"

namespace mobrin {
namespace {

struct Kept {
  ViewSettings settings;
  std::unique_ptr<OccurrenceIndex> index;
};

Kept& kept() {
  static Kept k;
  return k;
}

const OccurrenceIndex& index() {
  Kept& k = kept();
  const ViewSettings now = view_settings();
  if (!k.index || !(now == k.settings)) {
    k.index.reset();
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
  return index().days(first, last);
}

std::vector<Occurrence> shown_on(const Edate& date) {
  std::vector<DayOccurrences> days = index().days(date, date);
  if (days.empty()) return {};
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

bool shown_as_series(const EventData& record) {
  return shown_settings().expandrepeats && has_repeats(record);
}

void forget_shown_occurrences() { kept().index.reset(); }

std::string shown_prefix(const Occurrence& o, bool showtimes) {
  if (!showtimes || !shows_start_time(o)) return {};
  return start_time_text(o) + " ";
}

}  // namespace mobrin
