/*
 * Defines the store's three shared tables, which start without entries.
 */
#include "store/tables.h"

namespace mobrin {

CalendarsTableMap CalendarsTable;
EventsTableMap EventsTable;
CalendarsDirtyMap CalendarsDirty;

}  // namespace mobrin
