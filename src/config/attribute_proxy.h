#pragma once
// Stands in front of a mapping of named values and answers reads of them;
// a missing name yields the default and, with warnings on, writes the
// console warning line on every such read.
#include <string>
#include <string_view>

#include "base/value.h"

namespace mobrin {

class AttributeProxy {
 public:
  AttributeProxy() = default;
  // `wrapped` is a mapping; `kind` and `name` describe it in warning lines.
  AttributeProxy(Value wrapped, Value default_value = {}, bool warn = false,
                 std::string kind = "module", std::string name = "mobrin_configs");

  // The value under `key`, or the default (after the warning line).
  const Value& get(std::string_view key) const;
  // Stores into the wrapped mapping; later reads find it, with no warning.
  void set(std::string_view key, Value v);
  bool has(std::string_view key) const;
  const Value& wrapped() const { return wrapped_; }

 private:
  Value wrapped_ = Value(Value::Mapping{});
  Value default_;
  bool warn_ = false;
  std::string kind_ = "module";
  std::string name_ = "mobrin_configs";
};

// The program's settings, read by key name. Replaced once at start-up by
// the loaded settings file (empty default, warnings on).
extern AttributeProxy Configs;

}  // namespace mobrin
