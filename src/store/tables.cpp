#include "store/tables.h"

namespace mobrin {

OrderedMap<std::string, ical::ComponentPtr> CalendarsTable;
std::unordered_map<Edate, DayEvents, EdateHash> EventsTable;
OrderedMap<std::string, bool> CalendarsDirty;

}  // namespace mobrin
