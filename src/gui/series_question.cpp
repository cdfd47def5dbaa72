#include "gui/series_question.h"

#include "base/names.h"
#include "gui/styling.h"
#include "gui/tk/interp.h"

namespace mobrin {

SeriesScope ask_series_scope(const std::string& parent, const EventData& record,
                             const Edate& date, const char* action) {
  tk::Interp& in = tk::Interp::current();
  if (in.exists(SERIES_QUESTION_PATH)) in.try_call({"destroy", SERIES_QUESTION_PATH});
  char day[32];
  std::snprintf(day, sizeof day, "%02d/%02d/%04d", date.month, date.day, date.year);
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about "\"" + string.
  std::string text = "\"";
  text += fixTkBMP(record.summary);
  text += "\" repeats.\n";
  text += action;
  text += " only its date of ";
  text += day;
  text += ", or the whole series?";
  // tk_dialog takes each word as given: the summary is only ever text.
  std::string answer;
  try {
    answer = in.call({"tk_dialog", SERIES_QUESTION_PATH,
                      std::string(PROGRAM) + ": repeating event", text, "questhead", 2,
                      "Only this date", "The whole series", "Cancel"});
  } catch (const tk::TclError&) {
    return SeriesScope::Cancel;  // the window went away unanswered
  }
  if (parent.size() && in.exists(parent)) tk::Interp::current().try_call({"focus", parent});
  if (answer == "0") return SeriesScope::OnlyThisDate;
  if (answer == "1") return SeriesScope::WholeSeries;
  return SeriesScope::Cancel;
}

}  // namespace mobrin
