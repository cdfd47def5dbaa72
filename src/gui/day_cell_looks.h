#pragma once
// What the day frames and day-number labels of one month window show, so
// that refilling the window configures only what changes: every configure
// makes Tk redraw the widget, and from one month to the next most cells
// keep their colours. Only values Tk has taken before are remembered and,
// inside a batch, put off to its end; any other value is offered at once,
// so that a refused setting is reported where and as often as it always was.
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/value.h"

namespace mobrin {

class DayCellLooks {
 public:
  // Configures the option and says whether Tk took the value (a refused
  // value is handled and reported by the offer itself).
  using Offer = std::function<bool()>;

  // Gives `option` of `widget` the value `value`; `offer` is the configure
  // that does so. Skipped when the widget already shows the value. Returns
  // whether Tk took the value. An empty value is no change, as for the
  // try-helpers.
  bool set(const std::string& widget, const char* option, const Value& value, const Offer& offer);

  // While a batch is open, values Tk took before are collected; closing it
  // gives each widget one configure for the options whose value changed.
  class Batch {
   public:
    explicit Batch(DayCellLooks& looks) : looks_(looks) { looks_.batch_open_ = true; }
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    DayCellLooks& looks_;
  };

 private:
  using Key = std::pair<std::string, std::string>;  // widget, option
  bool taken_before(const std::string& option, const Value& value) const;
  void remember_taken(const std::string& option, const Value& value);
  void apply_pending();

  std::map<Key, Value> shown_;    // what Tk holds, for values it took
  std::map<Key, Value> pending_;  // batch values, ordered by widget
  std::vector<std::pair<std::string, Value>> taken_;  // option, value Tk took
  bool batch_open_ = false;
};

}  // namespace mobrin
