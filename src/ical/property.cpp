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

Property::Property(std::string name, std::string params, std::string value)
    : params_(std::move(params)), value_(std::move(value)) {
  if (name.empty())
    throw std::invalid_argument("property name is empty");
  for (char c : name)
    if (!is_name_char(c))
      throw std::invalid_argument("property name holds a character other than a letter, digit or '-'");
  if (!valid_params(params_))
    throw std::invalid_argument("property parameters do not parse: " + params_);
  if (has_line_break(value_))
    throw std::invalid_argument("property value holds a line break (escape it first)");
  if (mobrin::utf8_first_invalid(params_) != std::string::npos ||
      mobrin::utf8_first_invalid(value_) != std::string::npos)
    throw std::invalid_argument("property text is not valid UTF-8");
  name_ = to_upper_ascii(name);
}

Property::Property(const Property& o)
    : name_(o.name_),
      params_(o.params_),
      value_(o.value_),
      original_(o.original_ ? std::make_unique<std::string>(*o.original_) : nullptr),
      source_line_(o.source_line_),
      verbatim_(o.verbatim_) {}

Property& Property::operator=(const Property& o) {
  if (this != &o) *this = Property(o);
  return *this;
}

Property Property::from_line(std::string line) {
  if (line.empty()) throw std::invalid_argument("empty content line");
  if (has_line_break(line)) throw std::invalid_argument("content line holds a line break");
  if (line[0] == ' ' || line[0] == '\t')
    throw std::invalid_argument("content line starts with a space or tab");
  if (mobrin::utf8_first_invalid(line) != std::string::npos)
    throw std::invalid_argument("content line is not valid UTF-8");
  auto parts = split_content_line(line);
  return Property(ReadKey(), line, parts ? &*parts : nullptr, 0);
}

Property::Property(ReadKey, std::string_view line, const LineParts* parts, int source_line)
    : source_line_(source_line) {
  if (!parts) {
    verbatim_ = true;
    original_ = std::make_unique<std::string>(line);
    return;
  }
  if (parts->lower_case_in_name) {
    name_ = to_upper_ascii(parts->name);
    original_ = std::make_unique<std::string>(line);
  } else {
    name_.assign(parts->name);
  }
  params_.assign(parts->params);
  value_.assign(parts->value);
}

std::optional<std::string> Property::param(std::string_view pname) const {
  if (verbatim_) return std::nullopt;
  return find_param(params_, pname);
}

std::string Property::line() const {
  if (original_) return *original_;
  std::string out;
  out.reserve(name_.size() + params_.size() + value_.size() + 2);
  out += name_;
  if (!params_.empty()) {
    out += ';';
    out += params_;
  }
  out += ':';
  out += value_;
  return out;
}

bool Property::operator==(const Property& o) const {
  const bool same_original =
      original_ ? o.original_ && *original_ == *o.original_ : !o.original_;
  return verbatim_ == o.verbatim_ && name_ == o.name_ && params_ == o.params_ &&
         value_ == o.value_ && same_original;
}

}  // namespace ical
