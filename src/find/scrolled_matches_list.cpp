/*
 * Fills a listbox with prepared lines and turns a click or Return into a move of the month window.
 * create() stores the window and the go-to texts before build() makes the widgets and bindings.
 * Both bindings end in onListPick, which uses the listbox index directly as an index into
 * gototxts, so the lines must never be reordered on their own.
 */
#include "find/scrolled_matches_list.h"

#include "config/attribute_proxy.h"
#include "config/setting_keys.h"
#include "gui/styling.h"
#include "gui/keyboard_setting.h"
#include "gui/tk/interp.h"

namespace mobrin {
ScrolledMatchesList::ScrolledMatchesList() : commands_(std::make_unique<tk::CommandScope>()) {}

// Releasing the scope gives it up without running its destructor. While the interpreter exists,
// the unique_ptr destroys it as usual.
ScrolledMatchesList::~ScrolledMatchesList() {
  // Kept dialogs may outlive the interpreter at the end of the process:
  // nothing of ours is left in it then.
  if (!tk::Interp::exists()) (void)commands_.release();
}

std::shared_ptr<ScrolledMatchesList> ScrolledMatchesList::create(
    const std::string& parent, const MonthWindowPtr& monthwindow,
    const std::vector<std::string>& listtxts, std::vector<std::string> gototxts,
    bool horizscroll, const Value& listfont) {
  // Building is a separate step because the bindings call weak_from_this, which yields an empty
  // pointer until a shared_ptr owns the object; in the constructor it would be too early.
  std::shared_ptr<ScrolledMatchesList> list(new ScrolledMatchesList());
  list->monthwindow = monthwindow;
  list->gototxts = std::move(gototxts);
  list->build(parent, listtxts, horizscroll, listfont);
  return list;
}

void ScrolledMatchesList::build(const std::string& parent,
                                const std::vector<std::string>& listtxts, bool horizscroll,
                                const Value& listfont) {
  tk::Interp& in = tk::Interp::current();
  frame = in.new_path(parent, "matches");
  in.call({"frame", frame});
  in.call({"pack", frame, "-expand", "yes", "-fill", "both"});

  const std::string vbar = frame + ".vbar";
  const std::string hbar = frame + ".hbar";
  listbox = frame + ".list";
  in.call({"scrollbar", vbar, "-orient", "vertical"});
  in.call({"listbox", listbox, "-relief", "ridge", "-borderwidth", 2, "-width", 30});
  if (!listfont.is_unset()) tryfontconfig(listbox, listfont);
  if (horizscroll) in.call({"scrollbar", hbar, "-orient", "horizontal"});

  // Each bar is tied to the listbox in both directions: the bar's command scrolls the list, and
  // the list's scroll command moves the bar's slider. The commands are built as lists so that each
  // path stays one word.
  in.call({vbar, "configure", "-command", tk::list_obj({listbox, "yview"})});
  in.call({listbox, "configure", "-yscrollcommand", tk::list_obj({vbar, "set"})});
  if (horizscroll) {
    in.call({hbar, "configure", "-command", tk::list_obj({listbox, "xview"})});
    in.call({listbox, "configure", "-xscrollcommand", tk::list_obj({hbar, "set"})});
  }
  // The vertical bar runs the frame's full height, the horizontal one only
  // under the listbox.
  in.call({"pack", vbar, "-side", "right", "-fill", "y"});
  if (horizscroll) in.call({"pack", hbar, "-side", "bottom", "-fill", "x"});
  in.call({"pack", listbox, "-side", "left", "-expand", "yes", "-fill", "both"});

  // All lines in one insert: one Tk call however many matches there are.
  tk::Words insert{listbox, "insert", "end"};
  // The three extra words are the listbox path, "insert" and "end"; 50 matches make 53 words.
  insert.reserve(listtxts.size() + 3);
  for (const std::string& line : listtxts) {
    std::string item(1, ' ');
    item += fixTkBMP(line);
    item += ' ';
    insert.emplace_back(item);
  }
  if (!listtxts.empty()) in.call(insert);

  const Value& mode = Configs.get(setting::clickmode);
  const bool mouse = mode.is_text() && mode.as_text() == "mouse";
  // Click mode "mouse" asks for a double click; any other value, or one that is not text, picks on
  // a single press. Tk replaces %y with the pointer's height within the listbox.
  in.call({"bind", listbox, mouse ? "<Double-1>" : "<Button-1>",
           commands_->add_binding([this](tk::Call& c) { onListSelect(c.arg_int(0)); }, {"%y"},
                                 weak_from_this())});
  // With the keyboard: the arrows move in the list, Return goes to the
  // active match.
  if (keyboard_enabled()) {
    in.call({"bind", listbox, "<Return>",
             commands_->add_binding(
                 [this](tk::Call& c) {
                   c.stop = true;
                   tk::Interp& tin = tk::Interp::current();
                   if (tin.exists(listbox)) onListPick(std::stoi(tin.call({listbox, "index", "active"})));
                 },
                 {}, weak_from_this())});
    if (!listtxts.empty()) {
      // Return reads the active line, and the selection only makes it visible, so both are set to
      // the first line to agree from the start.
      in.call({listbox, "activate", 0});
      in.call({listbox, "selection", "set", 0});
    }
  }
}

void ScrolledMatchesList::onListSelect(int y) {
  tk::Interp& in = tk::Interp::current();
  if (!in.exists(listbox)) return;
  // Tk answers with the closest visible line, so a click in the blank space below a short list
  // picks its last line.
  onListPick(std::stoi(in.call({listbox, "nearest", y})));
}

void ScrolledMatchesList::onListPick(int index) {
  tk::Interp& in = tk::Interp::current();
  MonthWindowPtr window = monthwindow.lock();
  // The locked pointer keeps the month window alive until the pick is done. Empty texts must be
  // refused here, since the clamp below would turn 0 into -1.
  if (!window || gototxts.empty() || !in.exists(listbox)) return;
  if (index < 0) return;
  // With 3 texts, index 3 or more becomes 2.
  if (index >= static_cast<int>(gototxts.size())) index = static_cast<int>(gototxts.size()) - 1;
  window->onGoToDate(gototxts[index]);
  in.try_call({"raise", window->root});
}

}  // namespace mobrin
