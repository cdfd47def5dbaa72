#pragma once
// The question before removing one date of a repeating event: that date
// only, the whole series, or nothing.
#include <string>

#include "store/edate.h"
#include "store/event_data.h"

namespace mobrin {

enum class SeriesScope { OnlyThisDate, WholeSeries, Cancel };

// The Tk path of the question's window while it is open.
inline constexpr const char* SERIES_QUESTION_PATH = ".seriesscope";

// Asks, modally, over `parent`, what removing `record` on `date` removes.
SeriesScope ask_series_scope(const std::string& parent, const EventData& record,
                             const Edate& date, const char* action);

}  // namespace mobrin
