#pragma once
// The list of all events of one day, opened by a click on a day number:
// a left click on an item opens it in View/Edit, a right click opens the
// event actions popup, Create opens the Create dialog. Modal; each action
// closes the list before it opens the next dialog.
#include <memory>
#include <string>
#include <vector>

#include "gui/dialog.h"
#include "gui/month_window.h"
#include "gui/scrolled_list.h"
#include "store/edate.h"
#include "store/event_data.h"

namespace mobrin {

class SelectListDialog : public Dialog {
 public:
  // Builds the list of `clickdate`'s events for `monthwindow` and runs it
  // until it and any dialog opened from it have closed.
  SelectListDialog(MonthWindowPtr monthwindow, Edate clickdate);
  ~SelectListDialog() override;

  std::vector<EventDataPtr> records;  // the items' events, in list order
  std::unique_ptr<ScrolledList> list;
  std::string messagelabel;

  void onCreate();
  void onCancel();
  void onOpenItem(std::size_t index);
  void onActionsItem(std::size_t index, const ListClick& click);

 private:
  void make_widgets();
  // Closes the list and lets Tk catch up before the next dialog opens.
  void close_for_next();

  MonthWindowPtr monthwindow_;
  Edate clickdate_;
};

}  // namespace mobrin
