/*
 * Builds, copies and reads one content line, kept as a single string with the name's length and
 * the value's start stored as offsets into it. A property either views text held elsewhere or owns
 * its line through `owned_`; copying always ends in own(), so a copy never depends on the source's
 * buffer. The constructor from three parts and from_line() check their input, while the ReadKey
 * constructor takes its offsets as given.
 */
#include <stdexcept>

#include "base/utf8.h"
#include "ical/component.h"
#include "ical/content_line.h"

namespace ical {
namespace {

bool has_line_break(std::string_view s) {
  return s.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

Property::Property(std::string_view name, std::string_view params, std::string_view value) {
  if (name.empty())
    throw std::invalid_argument("property name is empty");
  for (char c : name)
    if (!is_name_char(c))
      throw std::invalid_argument("property name holds a character other than a letter, digit or '-'");
  if (!valid_params(params))
    throw std::invalid_argument("property parameters do not parse: " + std::string(params));
  if (has_line_break(value))
    throw std::invalid_argument("property value holds a line break (escape it first)");
  if (mobrin::utf8_first_invalid(params) != std::string::npos ||
      mobrin::utf8_first_invalid(value) != std::string::npos)
    throw std::invalid_argument("property text is not valid UTF-8");
  // The stored line already has the upper-cased name, so `upper_name` can stay empty. With
  // "dtstart", no params and "20240101" the line is "DTSTART:20240101", name_size_ is 7 and
  // value_start_ is 16 - 8 = 8.
  std::string line = to_upper_ascii(name);
  line.reserve(name.size() + params.size() + value.size() + 2);
  if (!params.empty()) {
    line += ';';
    line += params;
  }
  line += ':';
  line += value;
  name_size_ = static_cast<std::uint32_t>(name.size());
  value_start_ = static_cast<std::uint32_t>(line.size() - value.size());
  own(std::move(line), std::string());
}

Property::Property(const Property& o)
    : name_size_(o.name_size_), value_start_(o.value_start_), source_line_(o.source_line_) {
  // The line is copied byte for byte, so the offsets taken over above still fit it.
  own(std::string(o.line()), o.owned_ ? o.owned_->upper_name : std::string());
}

Property& Property::operator=(const Property& o) {
  // The copy is made in full before anything is assigned, so a throw while copying leaves this
  // object as it was.
  if (this != &o) *this = Property(o);
  return *this;
}

Property::~Property() = default;

// Stores only a pointer and a 32-bit size: the bytes must outlive this property or be held by
// `owned_`.
void Property::set_text(std::string_view line) {
  if (line.size() > UINT32_MAX) throw std::length_error("content line longer than 4 GB");
  text_ = line.data();
  size_ = static_cast<std::uint32_t>(line.size());
}

void Property::own(std::string line, std::string upper_name) {
  owned_ = std::make_unique<Owned>(Owned{std::move(line), std::move(upper_name)});
  // The view is taken from the string in its final place. A short string keeps its characters
  // inside the string object, so a pointer taken before the move would dangle.
  set_text(owned_->line);
}

Property Property::from_line(std::string_view line) {
  if (line.empty()) throw std::invalid_argument("empty content line");
  if (has_line_break(line)) throw std::invalid_argument("content line holds a line break");
  if (line[0] == ' ' || line[0] == '\t')
    throw std::invalid_argument("content line starts with a space or tab");
  if (mobrin::utf8_first_invalid(line) != std::string::npos)
    throw std::invalid_argument("content line is not valid UTF-8");
  // A line that does not split is kept whole with both offsets 0, which makes name() empty.
  const auto parts = split_content_line(line);
  Property p = parts ? Property(ReadKey(), line, static_cast<std::uint32_t>(parts->name.size()),
                                static_cast<std::uint32_t>(parts->value.data() - line.data()),
                                parts->lower_case_in_name, 0)
                     : Property(ReadKey(), line, 0, 0, false, 0);
  return Property(p);  // the copy owns its text; `line` is the caller's
}

Property::Property(ReadKey, std::string_view line, std::uint32_t name_size, std::uint32_t value_start,
                   bool lower_case_in_name, int source_line)
    : name_size_(name_size), value_start_(value_start), source_line_(source_line) {
  set_text(line);
  // Here `owned_` holds just the upper-cased name and an empty line, while the text is still the
  // caller's; a set `owned_` therefore does not mean that the text is owned.
  if (lower_case_in_name)
    owned_ = std::make_unique<Owned>(Owned{std::string(), to_upper_ascii(line.substr(0, name_size))});
}

std::string_view Property::name() const {
  if (owned_ && !owned_->upper_name.empty()) return owned_->upper_name;
  return line().substr(0, name_size_);
}

std::optional<std::string> Property::param(std::string_view pname) const {
  if (verbatim()) return std::nullopt;
  return find_param(params(), pname);
}

}  // namespace ical
