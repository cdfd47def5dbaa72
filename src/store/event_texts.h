#pragma once
// The user-visible texts of an event and their file forms: how a load reads
// SUMMARY, DESCRIPTION and CATEGORIES, and how an edit writes them back, in
// one place so that what is read is what is written.
#include <string>
#include <string_view>

#include "ical/component.h"

namespace mobrin {

// SUMMARY or DESCRIPTION as shown: TEXT escapes decoded, a backslash right
// before a double quote dropped, and "=5C" read back as a backslash when
// literal backslashes are kept. Empty for a missing property.
std::string loaded_text(const ical::Property* p);
// The first value of a multi-valued TEXT such as CATEGORIES: the part
// before the first comma that no backslash escapes, unescaped.
std::string first_list_value(std::string_view raw);

// The wire (escaped) value of a SUMMARY or DESCRIPTION text.
std::string summary_wire(std::string_view text);
// The wire value of a CATEGORIES or LOCATION text: TEXT escapes only.
std::string plain_text_wire(std::string_view text);

}  // namespace mobrin
