#pragma once
// One event as the GUI sees it. Records are shared, never copied: the events
// table, every window's entries, open dialogs and the copied event hold the
// same object, and the store changes it in place.
#include <memory>
#include <string>

#include "ical/component.h"
#include "store/edate.h"

namespace mobrin {

struct EventData {
  std::string uid;
  std::string calendar;     // calendar file base name, e.g. "work.ics"
  std::string summary;      // user-visible text, never file-escaped
  std::string description;
  std::string category;
  Edate orderby;            // unset until stored
  ical::ComponentPtr veventobj;  // keeps a deleted VEVENT alive
};

using EventDataPtr = std::shared_ptr<EventData>;

}  // namespace mobrin
