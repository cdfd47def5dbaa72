/*
 * Ties a global Tcl variable to a C++ object, which reads and writes it by its generated name; the
 * interpreter must outlive the object, since the destructor unsets through it.
 */
#include "gui/tk/variable.h"

namespace tk {
namespace {
unsigned long g_next_variable = 0;
}

// The counter is raised first, so the first name is "::mobrin_var1".
Variable::Variable(Interp& interp, const std::string& initial)
    : interp_(&interp), name_("::mobrin_var" + std::to_string(++g_next_variable)) {
  set(initial);
}

Variable::~Variable() {
  Tcl_UnsetVar2(interp_->raw(), name_.c_str(), nullptr, TCL_GLOBAL_ONLY);
}

std::string Variable::get() const {
  Tcl_Obj* o = Tcl_GetVar2Ex(interp_->raw(), name_.c_str(), nullptr, TCL_GLOBAL_ONLY);
  return o ? to_utf8(o) : std::string();
}

void Variable::set(const std::string& value) {
  Tcl_SetVar2Ex(interp_->raw(), name_.c_str(), nullptr, new_string_obj(value), TCL_GLOBAL_ONLY);
}

int Variable::get_int() const {
  Tcl_Obj* o = Tcl_GetVar2Ex(interp_->raw(), name_.c_str(), nullptr, TCL_GLOBAL_ONLY);
  int v = 0;
  // A null interpreter argument keeps a failed conversion from leaving an error message behind.
  if (!o || Tcl_GetIntFromObj(nullptr, o, &v) != TCL_OK) return 0;
  return v;
}

}  // namespace tk
