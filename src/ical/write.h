#pragma once
// Writing a tree back as RFC 5545 text: CR LF line ends, lines folded at 75
// octets, never inside a UTF-8 character.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "ical/component.h"

namespace ical {

std::string serialize(const Component& c);
// The same text handed to `emit` in pieces of about `chunk` bytes (each
// ends at a line end), so a large calendar is never held whole in memory.
void serialize_in_chunks(const Component& c, const std::function<void(std::string_view)>& emit,
                         std::size_t chunk = 256 * 1024);
// Folds one unfolded content line; `sep` is put before each continuation
// (the caller adds the final line end). What `sep` puts after its last line
// break counts towards the 75 octets of each continuation; throws
// std::invalid_argument when that leaves no room for a character.
std::string fold_line(std::string_view line, std::string_view sep = "\r\n ");

}  // namespace ical
