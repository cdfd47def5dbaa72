#pragma once
// A word of the command line as an error line shows it: a pasted page of
// text must not become a page of error.
#include <cstddef>
#include <string>
#include <string_view>

namespace mobrin {

// The most characters of one word an error line shows.
inline constexpr std::size_t ECHO_LIMIT = 60;

// The first ECHO_LIMIT characters of `word` (UTF-8, never a character cut
// in two), with "..." after them when it was longer.
std::string cut_for_echo(std::string_view word);

// `word` as an error line echoes it: cut as cut_for_echo does and control
// characters escaped (\xNN).
std::string echoed_word(std::string_view word);

}  // namespace mobrin
