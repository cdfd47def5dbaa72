#pragma once
// The zone names a user may pick for a new or changed event: the IANA
// location names (ICU's canonical list, "Europe/Berlin"), for completion in
// the event form, and the reading of what was typed into a zone field.
#include <string>
#include <string_view>
#include <vector>

namespace mobrin {

// The canonical IANA location names, sorted; read once.
const std::vector<std::string>& iana_zone_names();

// The names of iana_zone_names() holding `typed` (ignoring case): those
// that start with it first, then those with a part (a city) that does, then
// the others; at most `limit`.
std::vector<std::string> zone_names_matching(std::string_view typed, std::size_t limit);

// What a zone field's text means as EventFields::zone: "" for floating
// (the text "floating" or nothing), "UTC" for utc, z or gmt, else the IANA
// name it spells, in its own case. False, with `zone` untouched, for a name
// that is not a zone Mobrin can write a VTIMEZONE for.
bool zone_from_typed(std::string_view typed, std::string& zone);

}  // namespace mobrin
