#include "ical/content_line.h"

#include "ical/component.h"

namespace ical {
namespace {

// The characters that end an unquoted parameter value, or are wrong in one.
inline constexpr struct ParamStops {
  bool table[256] = {};
  constexpr ParamStops() {
    for (char c : {'"', ';', ':', ','}) table[static_cast<unsigned char>(c)] = true;
  }
} kParamStops;

// Scans one parameter starting at s[i] (just after its ';'). Returns the
// index of the character that ends it (';' or ':'), or npos when the
// parameter is malformed or the text ends inside it.
std::size_t scan_param(std::string_view s, std::size_t i) {
  const std::size_t name_start = i;
  while (i < s.size() && is_name_char(s[i])) ++i;
  if (i == name_start || i >= s.size() || s[i] != '=') return std::string_view::npos;
  ++i;
  for (;;) {  // one value per turn of the loop, separated by ','
    if (i < s.size() && s[i] == '"') {
      const std::size_t close = s.find('"', i + 1);
      if (close == std::string_view::npos) return close;
      i = close + 1;
    } else {
      while (i < s.size() && !kParamStops.table[static_cast<unsigned char>(s[i])]) ++i;
    }
    if (i >= s.size()) return std::string_view::npos;
    if (s[i] == ',') {
      ++i;
      continue;
    }
    if (s[i] == ';' || s[i] == ':') return i;
    return std::string_view::npos;  // a quote inside a value, or text after a closing one
  }
}

}  // namespace

std::optional<LineParts> split_content_line(std::string_view line) {
  std::size_t i = 0;
  unsigned char seen = 0;
  for (; i < line.size(); ++i) {
    const unsigned char cls = name_char_class(line[i]);
    if (!cls) break;
    seen |= cls;
  }
  if (i == 0 || i >= line.size()) return std::nullopt;
  LineParts parts;
  parts.name = line.substr(0, i);
  parts.lower_case_in_name = (seen & kLower) != 0;
  if (line[i] == ';') {
    const std::size_t params_start = i + 1;
    do {
      i = scan_param(line, i + 1);
      if (i == std::string_view::npos) return std::nullopt;
    } while (line[i] == ';');
    parts.params = line.substr(params_start, i - params_start);
  } else if (line[i] != ':') {
    return std::nullopt;
  }
  parts.value = line.substr(i + 1);
  return parts;
}

bool valid_params(std::string_view params) {
  if (params.empty()) return true;
  // Checked as the head of a line: ";params:" must scan to the final colon.
  std::string probe;
  probe.reserve(params.size() + 3);
  probe += "X;";
  probe += params;
  probe += ':';
  auto parts = split_content_line(probe);
  return parts && parts->params.size() == params.size();
}

std::optional<std::string> find_param(std::string_view params, std::string_view pname) {
  std::size_t i = 0;
  while (i < params.size()) {
    const std::size_t eq = params.find('=', i);
    if (eq == std::string_view::npos) return std::nullopt;
    const bool wanted = iequals(params.substr(i, eq - i), pname);
    std::string value;
    std::size_t j = eq + 1;
    while (j < params.size() && params[j] != ';') {
      if (params[j] == '"') {
        const std::size_t close = params.find('"', j + 1);
        if (close == std::string_view::npos) return std::nullopt;  // not well-formed
        if (wanted) value.append(params.substr(j + 1, close - j - 1));
        j = close + 1;
      } else {
        if (wanted) value += params[j];
        ++j;
      }
    }
    if (wanted) return value;
    i = j + 1;
  }
  return std::nullopt;
}

}  // namespace ical
