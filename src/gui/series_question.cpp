#include "gui/series_question.h"

#include <vector>

#include "base/names.h"
#include "gui/keyboard_setting.h"
#include "gui/styling.h"
#include "gui/tk/command.h"
#include "gui/tk/interp.h"

namespace mobrin {

SeriesScope ask_series_scope(const std::string& parent, const EventData& record, const Edate& date,
                             const char* action, bool later) {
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
  text += later ? ", this and later dates, or the whole series?" : ", or the whole series?";
  // tk_dialog takes each word as given: the summary is only ever text.
  tk::Words words{"tk_dialog", SERIES_QUESTION_PATH, std::string(PROGRAM) + ": repeating event", text,
                  "questhead", later ? 3 : 2, "Only this date"};
  if (later) words.emplace_back("This and later dates");
  words.emplace_back("The whole series");
  words.emplace_back("Cancel");
  // tk_dialog binds Return to the default (Cancel) but not Escape: Escape
  // cancels too, once the window stands.
  if (keyboard_enabled()) {
    const std::string cancel = std::string(SERIES_QUESTION_PATH) + ".button" + std::to_string(later ? 3 : 2);
    tk::after_idle([cancel](tk::Call&) {
      tk::Interp& tin = tk::Interp::current();
      const std::string win = SERIES_QUESTION_PATH;
      if (tin.exists(win)) tin.try_call({"bind", win, "<Escape>", tk::list_obj({cancel, "invoke"})});
    });
  }
  std::string answer;
  try {
    answer = in.call(words);
  } catch (const tk::TclError&) {
    return SeriesScope::Cancel;  // the window went away unanswered
  }
  if (parent.size() && in.exists(parent)) tk::Interp::current().try_call({"focus", parent});
  const std::vector<SeriesScope> scopes =
      later ? std::vector<SeriesScope>{SeriesScope::OnlyThisDate, SeriesScope::ThisAndLater, SeriesScope::WholeSeries}
            : std::vector<SeriesScope>{SeriesScope::OnlyThisDate, SeriesScope::WholeSeries};
  const std::size_t picked = answer.empty() ? scopes.size() : std::stoul(answer);
  return picked < scopes.size() ? scopes[picked] : SeriesScope::Cancel;
}

}  // namespace mobrin
