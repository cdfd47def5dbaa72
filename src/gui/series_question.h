#pragma once
// The question before removing or moving one date of a repeating event:
// that date only, the whole series, or nothing; and, where offered, that
// date and every later one.
#include <string>

#include "store/edate.h"
#include "store/event_data.h"

namespace mobrin {

enum class SeriesScope { OnlyThisDate, ThisAndLater, WholeSeries, Cancel };

// The Tk path of the question's window while it is open.
inline constexpr const char* SERIES_QUESTION_PATH = ".seriesscope";

// Asks, modally, over `parent`, what `action` ("Delete", "Move") of
// `record` on `date` takes; "This and later dates" is offered when `later`.
SeriesScope ask_series_scope(const std::string& parent, const EventData& record, const Edate& date,
                             const char* action, bool later = false);

}  // namespace mobrin
