#pragma once
// A dynamically typed value as read from the settings file, and the escaped
// ASCII representation used for every value shown in a console line.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/ascii.h"

namespace mobrin {

class Value {
 public:
  using Sequence = std::vector<Value>;
  using Mapping = std::vector<std::pair<std::string, Value>>;  // file order

  Value() = default;  // empty (no value)
  Value(bool b) : v_(b) {}
  Value(int i) : v_(static_cast<std::int64_t>(i)) {}
  Value(std::int64_t i) : v_(i) {}
  Value(double d) : v_(d) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(Sequence s) : v_(std::move(s)) {}
  Value(Mapping m) : v_(std::move(m)) {}

  bool is_empty() const { return std::holds_alternative<std::monostate>(v_); }
  bool is_bool() const { return std::holds_alternative<bool>(v_); }
  bool is_int() const { return std::holds_alternative<std::int64_t>(v_); }
  bool is_double() const { return std::holds_alternative<double>(v_); }
  bool is_number() const { return is_int() || is_double(); }
  bool is_text() const { return std::holds_alternative<std::string>(v_); }
  bool is_sequence() const { return std::holds_alternative<Sequence>(v_); }
  bool is_mapping() const { return std::holds_alternative<Mapping>(v_); }

  bool as_bool() const { return std::get<bool>(v_); }
  std::int64_t as_int() const { return std::get<std::int64_t>(v_); }
  double as_double() const { return std::get<double>(v_); }
  double as_number() const { return is_int() ? double(as_int()) : as_double(); }
  const std::string& as_text() const { return std::get<std::string>(v_); }
  const Sequence& as_sequence() const { return std::get<Sequence>(v_); }
  const Mapping& as_mapping() const { return std::get<Mapping>(v_); }

  // The value's truth as the settings use it: empty, false, zero, empty text,
  // an empty sequence or mapping are false; everything else is true.
  bool truthy() const;
  // True for empty and for empty text: the "not set" of most settings.
  bool is_unset() const { return is_empty() || (is_text() && as_text().empty()); }
  // A mapping's value under `key`, or nullptr (also when this is no mapping).
  const Value* find(std::string_view key) const;

  bool operator==(const Value&) const = default;

 private:
  std::variant<std::monostate, bool, std::int64_t, double, std::string, Sequence, Mapping> v_;
};

// Escaped representation: ASCII only; text quoted and escaped, numbers plain,
// True/False/None, (a, b) and {k: v}.
std::string repr(const Value& v);
std::string repr_text(std::string_view utf8);
// Shortest decimal that reads back as `d`, always with a digit after the
// point in fixed form ("3.0", "0.5", "1e+16").
std::string plain_decimal(double d);
// A failure's kind and message, e.g. ValueError('no such date').
std::string repr_error(std::string_view kind, std::string_view message);


}  // namespace mobrin
