#pragma once
// The bytes two texts share at their start and at their end: where a file
// another program changed still holds what was loaded.
#include <cstddef>
#include <string_view>

namespace mobrin {

std::size_t common_prefix(std::string_view a, std::string_view b);
// The common tail of a and b, at most `limit` bytes.
std::size_t common_suffix(std::string_view a, std::string_view b, std::size_t limit);

}  // namespace mobrin
