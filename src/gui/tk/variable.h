#pragma once
// A global Tk variable with a generated name, unset when the owner goes.
#include <string>

#include "gui/tk/interp.h"

namespace tk {

class Variable {
 public:
  explicit Variable(Interp& interp, const std::string& initial = "");
  ~Variable();
  Variable(const Variable&) = delete;
  Variable& operator=(const Variable&) = delete;

  const std::string& name() const { return name_; }  // for -variable / -textvariable
  std::string get() const;
  void set(const std::string& value);
  int get_int() const;  // 0 when the value is no integer

 private:
  Interp* interp_;
  std::string name_;
};

}  // namespace tk
