/*
 * Builds a listbox and its scrollbar and sends mouse clicks to actions by item index. A click
 * travels from a Tk binding through click_of() to a handler, which finds the item by position or
 * by selection and runs the action at that index. The modes, fixed at construction, decide both
 * the event bound for left clicks and how each handler finds its item.
 */
#include "gui/scrolled_list.h"

#include <sstream>
#include <stdexcept>

#include "base/platform.h"
#include "gui/tk/interp.h"

namespace mobrin {
namespace {

// The modes, once the construction's preconditions are known to hold.
ScrolledList::Modes checked(std::size_t labels, std::size_t left, std::size_t right,
                            ScrolledList::Modes modes) {
  // Equal lengths let one index serve the labels and both action lists. Three empty sequences
  // pass.
  if (labels != left || labels != right)
    throw std::logic_error("ScrolledList: labels and actions differ in length");
  if (modes.leftclickmode != "single" && modes.leftclickmode != "double")
    throw std::logic_error("ScrolledList: bad leftclickmode " + modes.leftclickmode);
  if (modes.rightclickitem != "nearest" && modes.rightclickitem != "selected")
    throw std::logic_error("ScrolledList: bad rightclickitem " + modes.rightclickitem);
  if (modes.leftclickmode == "single" && modes.rightclickitem == "selected")
    throw std::logic_error("ScrolledList: single left clicks with selected right clicks");
  return modes;
}

// The order must match the fields list in makeWidgets(): x and y in the listbox, then x and y on
// the screen.
ListClick click_of(const tk::Call& c) {
  return {c.arg_int(0), c.arg_int(1), c.arg_int(2), c.arg_int(3)};
}

}  // namespace

// `modes` is declared first, so checked() sees the vectors' sizes before they are moved from.
// makeWidgets() needs alive_ and commands_, so it waits for the body.
ScrolledList::ScrolledList(const std::vector<std::string>& labels,
                           std::vector<ListAction> leftactions_,
                           std::vector<ListAction> rightactions_, const std::string& parent,
                           const std::string& side, Modes modes_)
    : modes(checked(labels.size(), leftactions_.size(), rightactions_.size(), std::move(modes_))),
      leftactions(std::move(leftactions_)),
      rightactions(std::move(rightactions_)),
      alive_(std::make_shared<int>(0)),
      commands_(std::make_unique<tk::CommandScope>()) {
  makeWidgets(labels, parent, side);
}

ScrolledList::~ScrolledList() {
  alive_.reset();
  // release() gives up the scope without running its destructor, which would otherwise run with no
  // interpreter left.
  if (!tk::Interp::exists()) (void)commands_.release();  // Tcl already gone
}

void ScrolledList::makeWidgets(const std::vector<std::string>& labels, const std::string& parent,
                               const std::string& side) {
  tk::Interp& in = tk::Interp::current();
  frame = in.new_path(parent, "slist");
  in.call({"frame", frame});
  in.call({"pack", frame, "-side", side, "-expand", "yes", "-fill", "both"});
  scrollbar = frame + ".scroll";
  listbox = frame + ".list";
  // The two widgets name each other. That works before the listbox exists because Tk only stores
  // this command until the scrollbar is used.
  in.call({"scrollbar", scrollbar, "-orient", "vertical", "-command", tk::list_obj({listbox, "yview"})});
  in.call({"listbox", listbox, "-relief", "sunken", "-yscrollcommand", tk::list_obj({scrollbar, "set"})});
  // Packed before the listbox so that it keeps its width when the frame gets too narrow for both.
  in.call({"pack", scrollbar, "-side", "right", "-fill", "y"});
  in.call({"pack", listbox, "-side", "left", "-expand", "yes", "-fill", "both"});
  for (const auto& label : labels) in.call({listbox, "insert", "end", label});

  const std::vector<std::string> fields{"%x", "%y", "%X", "%Y"};
  const std::string left = commands_->add_binding(
      [this](tk::Call& c) { handleListLeft(click_of(c)); }, fields, alive_);
  const std::string right = commands_->add_binding(
      [this](tk::Call& c) { handleListRight(click_of(c)); }, fields, alive_);
  in.call({"bind", listbox, modes.leftclickmode == "single" ? "<Button-1>" : "<Double-1>", left});
  in.call({"bind", listbox, "<Button-3>", right});
  // On macOS a right click can reach Tk as button 2, and a Control-click is the usual substitute
  // for it.
  if (RunningOnMacOS || RunningOnAndroid) {
    in.call({"bind", listbox, "<Control-Button-1>", right});
    in.call({"bind", listbox, "<Button-2>", right});
  }
}

// Tk picks the closest visible item even for a click in the blank space below the last one, so
// only an empty list gives -1.
int ScrolledList::nearest_item(const ListClick& click) const {
  tk::Interp& in = tk::Interp::current();
  if (in.call({listbox, "size"}) == "0") return -1;
  return std::stoi(in.call({listbox, "nearest", click.y}));
}

// Tk answers with a list of indexes: "2 5" gives 2, and an empty answer fails to parse and gives
// -1.
int ScrolledList::selected_item() const {
  std::istringstream selection(tk::Interp::current().call({listbox, "curselection"}));
  int first = -1;
  selection >> first;
  return selection ? first : -1;
}

void ScrolledList::handleListLeft(const ListClick& click) {
  // The widget's own bindings run before the Listbox class selects the clicked item, so on a
  // single click the selection would still be the old one. By a double click's second press, the
  // first has set it.
  const int item = modes.leftclickmode == "single" ? nearest_item(click) : selected_item();
  if (item < 0 || item >= static_cast<int>(leftactions.size())) return;
  leftactions[item](click);
}

void ScrolledList::handleListRight(const ListClick& click) {
  const int item = modes.rightclickitem == "nearest" ? nearest_item(click) : selected_item();
  // The listbox and the action vectors are public, so an item added from outside may have no
  // action; such a click does nothing.
  if (item < 0 || item >= static_cast<int>(rightactions.size())) return;
  rightactions[item](click);
}

}  // namespace mobrin
