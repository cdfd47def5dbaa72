#pragma once
// Find's fast path for ASCII needles: a case-blind search that needs no
// lower-cased copy of the text (see may_lower_to_ascii in
// base/unicode_case.h for when that holds).
#include <cstddef>
#include <string_view>

#include "base/ascii.h"

namespace mobrin {

// Where the already lower-cased ASCII `needle` occurs in `haystack` when the
// ASCII letters of `haystack` are taken in lower case, or npos. Bytes above
// 0x7F only ever match themselves. An empty needle is found at 0. When the
// needle is not found and `haystack_ascii` is given, it tells whether the
// haystack is pure ASCII (found in the same pass).
std::size_t find_ascii_nocase(std::string_view haystack, std::string_view needle,
                              bool* haystack_ascii = nullptr);

}  // namespace mobrin
