/*
 * Makes one matches window from one finished search. The constructor sorts the matches, turns each
 * into a list line and a go-to text, and gives both vectors to ScrolledMatchesList, which handles
 * the picks from then on. open() wraps construction and hands the finished dialog to keep_open
 * before returning a weak pointer.
 */
#include "find/find_matches_dialog.h"

#include "base/names.h"
#include "config/attribute_proxy.h"
#include "config/setting_keys.h"
#include "find/match_texts.h"
#include "gui/keyboard_setting.h"
#include "gui/styling.h"
#include "store/locale_settings.h"

namespace mobrin {

FindMatchesDialog::FindMatchesDialog(MonthWindow& window, std::vector<FindMatch> matches,
                                     const SearchInfo& searchinfo)
    : Dialog(false) {
  tk::Interp& in = tk::Interp::current();
  monthwindow = window.weak_from_this();
  root = window.root;
  make_toplevel(window.root, "findmatches");
  try_set_window_icon(dialogwin);
  in.call({"wm", "title", dialogwin, window_title("Find: Matches")});
  trybgconfig(dialogwin, Configs.get(setting::eventdialogbg));

  // Must come before the loop below: a pick finds its go-to text by line number, so both vectors
  // have to be filled from the same, final order.
  sort_newest_first(matches);
  std::vector<std::string> listtxts;
  std::vector<std::string> gototxts;
  listtxts.reserve(matches.size());
  gototxts.reserve(matches.size());
  for (const FindMatch& m : matches) {
    listtxts.push_back(searchinfo.with_summaries ? match_summary_line(m, local_names_calendar())
                                                 : match_list_line(m));
    gototxts.push_back(match_goto_text(m));
  }

  header = dialogwin + ".header";
  in.call({"label", header, "-text",
           matches_header(matches.size(), searchinfo.text, searchinfo.mode)});
  in.call({"pack", header, "-side", "top", "-fill", "x"});

  // shared_from_this needs a month window already owned by a shared_ptr and throws
  // std::bad_weak_ptr otherwise.
  list = ScrolledMatchesList::create(dialogwin, window.shared_from_this(), listtxts,
                                     std::move(gototxts), true,
                                     Configs.get(setting::eventdialogfont));
  bind_dialog_keys("", [this] { destroy(); });
  // With the focus on the listbox, its arrow and Return keys work without a click first.
  if (keyboard_enabled()) in.try_call({"focus", list->listbox});
  run();
}

std::weak_ptr<FindMatchesDialog> FindMatchesDialog::open(MonthWindow& monthwindow,
                                                         std::vector<FindMatch> matches,
                                                         const SearchInfo& searchinfo) {
  // Plain new, because std::make_shared cannot reach the private constructor.
  std::shared_ptr<FindMatchesDialog> dialog(
      new FindMatchesDialog(monthwindow, std::move(matches), searchinfo));
  keep_open(dialog);
  return dialog;
}

}  // namespace mobrin
