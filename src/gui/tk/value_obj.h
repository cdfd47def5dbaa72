#pragma once
// Settings values as Tcl objects, so a colour or font from the settings file
// reaches Tk as a value and never as script text.
#include "base/value.h"
#include "gui/tk/interp.h"

namespace tk {

// Text becomes a string, whole and decimal numbers and truth values become
// Tcl numbers and booleans, a sequence becomes a Tcl list (the font triple
// (arial, 9, normal) becomes {arial 9 normal}), a mapping a flat key/value
// list, and empty an empty string.
Obj value_obj(const mobrin::Value& v);
inline Word value_word(const mobrin::Value& v) { return Word(value_obj(v)); }

}  // namespace tk
