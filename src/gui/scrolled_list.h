#pragma once
// A listbox with a vertical scrollbar in a frame, whose items run actions
// matched to them by position: one sequence for left clicks, one for right
// clicks. Item texts are shown as given (callers sanitise them) and may
// repeat. The widgets live in Tk; actions run only while this object lives.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/tk/command.h"

namespace mobrin {

// The click that ran an action: its position in the listbox and on the screen.
struct ListClick {
  int x = 0;
  int y = 0;
  int rootx = 0;
  int rooty = 0;
};

using ListAction = std::function<void(const ListClick&)>;

// "single" (default): a single left click acts on the item nearest to it;
// "double": a double click acts on the selected item.
// "nearest" (default): a right click acts on the item nearest to it;
// "selected": on the selected item. single with selected is not allowed.
struct ListModes {
  std::string leftclickmode = "single";
  std::string rightclickitem = "nearest";
};

class ScrolledList {
 public:
  using Modes = ListModes;

  // Packs a new frame into `parent` on `side`, expanding and filling both
  // ways, and builds the list. Throws std::logic_error when the three
  // sequences differ in length or the modes are not an allowed pair.
  ScrolledList(const std::vector<std::string>& labels, std::vector<ListAction> leftactions,
               std::vector<ListAction> rightactions, const std::string& parent = ".",
               const std::string& side = "top", Modes modes = {});
  ~ScrolledList();
  ScrolledList(const ScrolledList&) = delete;
  ScrolledList& operator=(const ScrolledList&) = delete;

  const Modes modes;
  std::string frame;
  std::string listbox;  // callers configure it further
  std::string scrollbar;
  std::vector<ListAction> leftactions;
  std::vector<ListAction> rightactions;

  void handleListLeft(const ListClick& click);
  void handleListRight(const ListClick& click);

 private:
  void makeWidgets(const std::vector<std::string>& labels, const std::string& parent,
                   const std::string& side);
  // The item a click acts on, or -1.
  int nearest_item(const ListClick& click) const;
  int selected_item() const;

  std::shared_ptr<int> alive_;
  std::unique_ptr<tk::CommandScope> commands_;
};

}  // namespace mobrin
