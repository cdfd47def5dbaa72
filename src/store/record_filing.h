#pragma once
// Filing calendars' records in EventsTable: a whole calendar, the events
// one edit changed, one day put back in file order, and a calendar's
// records taken out.
#include <string>
#include <vector>

#include "ical/component.h"
#include "store/tables.h"

namespace mobrin {

// Files the record of every VEVENT of `calendar` (calendar `key`, read from
// `path`, which messages name) under its table date.
void file_calendar_events(const std::string& path, const std::string& key, const ical::Component& calendar);

// Removes every record of calendar `key` from EventsTable.
void drop_records(const std::string& key);

// Puts `tree` in the tables as calendar `key` (flag unchanged), filed in
// its order. A record whose component is in `tree` is filed again as it is
// (its texts came from that component or from the edit that changed both;
// one for an event without a UID is made again, its key being its place);
// the others are made anew and the old ones leave the table.
void install_calendar(const std::string& key, const ical::ComponentPtr& tree);

// Installs `tree` as calendar `key` when it differs from the one installed
// only in that the events `left` are gone and those that `came` are new:
// only their records leave and enter EventsTable, and each day they touch
// lists the calendar's records in the tree's order, as install_calendar
// does. Their uids must be held by no other event of either tree. False,
// with nothing changed, when a record is not where that needs it (one
// hidden by another with the same uid and date): install the whole tree.
bool install_changed_events(const std::string& key, const ical::ComponentPtr& tree,
                            const std::vector<ical::ComponentPtr>& left, const std::vector<ical::ComponentPtr>& came);

// Lists calendar `key`'s records of `day` after the others, in `tree`'s
// order, as filing the whole calendar again would.
void order_day(const std::string& key, const ical::Component& tree, DayEvents& day);

}  // namespace mobrin
