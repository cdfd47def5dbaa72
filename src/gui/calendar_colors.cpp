#include "gui/calendar_colors.h"

#include <array>

#include "store/calendar_properties.h"
#include "store/tables.h"

namespace mobrin {

namespace {

// Light, clearly different colours under which the black event text reads well.
constexpr std::array<const char*, 10> kPalette = {"#a6cee3", "#b2df8a", "#fdbf6f", "#cab2d6", "#fb9a99",
                                                  "#ffff99", "#8dd3c7", "#d9b38c", "#bebada", "#ccebc5"};

}  // namespace

std::string palette_color(std::size_t index) { return kPalette[index % kPalette.size()]; }

std::string calendar_default_color(const std::string& key) {
  if (auto own = calendar_own_color(key)) return *own;
  std::size_t place = 0;
  for (const auto& [name, tree] : CalendarsTable) {
    if (name == key) break;
    ++place;
  }
  return palette_color(place);
}

}  // namespace mobrin
