/*
 * Converts a settings value to a Tcl object by recursion, so nested sequences and mappings become
 * nested lists.
 */
#include "gui/tk/value_obj.h"

namespace tk {
namespace {

// Returns an unreferenced object: either the enclosing list or the Obj made in value_obj() takes
// the first reference. A mapping of a to 1 and b to 2 gives the four elements a 1 b 2.
Tcl_Obj* new_obj(const mobrin::Value& v) {
  if (v.is_text()) return new_string_obj(v.as_text());
  if (v.is_int()) return Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(v.as_int()));
  if (v.is_double()) return Tcl_NewDoubleObj(v.as_double());
  if (v.is_bool()) return Tcl_NewBooleanObj(v.as_bool() ? 1 : 0);
  Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
  if (v.is_sequence()) {
    for (const auto& item : v.as_sequence()) Tcl_ListObjAppendElement(nullptr, list, new_obj(item));
  } else if (v.is_mapping()) {
    for (const auto& [key, item] : v.as_mapping()) {
      Tcl_ListObjAppendElement(nullptr, list, new_string_obj(key));
      Tcl_ListObjAppendElement(nullptr, list, new_obj(item));
    }
  }
  return list;  // an empty value is an empty list: the empty string
}

}  // namespace

Obj value_obj(const mobrin::Value& v) { return Obj(new_obj(v)); }

}  // namespace tk
