#include "gui/series_question.h"

#include "base/names.h"
#include "gui/keyboard_setting.h"
#include "gui/styling.h"
#include "gui/tk/command.h"
#include "gui/tk/interp.h"

namespace mobrin {

SeriesScope ask_series_scope(const std::string& parent, const EventData& record,
                             const Edate& date, const char* action) {
  tk::Interp& in = tk::Interp::current();
  if (in.exists(SERIES_QUESTION_PATH)) in.try_call({"destroy", SERIES_QUESTION_PATH});
  char day[32];
  std::snprintf(day, sizeof day, "%02d/%02d/%04d", date.month, date.day, date.year);
  const std::string text = "\"" + fixTkBMP(record.summary) + "\" repeats.\n" + action +
                           " only its date of " + day + ", or the whole series?";
  // tk_dialog takes each word as given: the summary is only ever text.
  // tk_dialog binds Return to the default (Cancel) but not Escape: Escape
  // cancels too, once the window stands.
  if (keyboard_enabled()) {
    tk::after_idle([](tk::Call&) {
      tk::Interp& tin = tk::Interp::current();
      const std::string win = SERIES_QUESTION_PATH;
      if (tin.exists(win)) tin.try_call({"bind", win, "<Escape>", tk::list_obj({win + ".button2", "invoke"})});
    });
  }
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
