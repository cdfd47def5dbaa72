/*
 * Answers reads by name from a mapping it owns and falls back to one default value. It also
 * defines the global Configs, which starts with no settings, so until it is replaced or set every
 * read warns.
 */
#include "config/attribute_proxy.h"

#include "base/ordered_pairs.h"
#include "base/trace.h"

namespace mobrin {

AttributeProxy Configs(Value(Value::Mapping{}), Value(), true);

AttributeProxy::AttributeProxy(Value wrapped, Value default_value, bool warn, std::string kind,
                               std::string name)
    : wrapped_(std::move(wrapped)),
      default_(std::move(default_value)),
      warn_(warn),
      kind_(kind.empty() ? "unknown" : std::move(kind)),
      name_(name.empty() ? "object" : std::move(name)) {}

// The reference leads into this object: a later set() rebuilds the mapping and leaves references
// to its values dangling.
const Value& AttributeProxy::get(std::string_view key) const {
  if (const Value* v = wrapped_.find(key)) return *v;
  if (warn_)
    console_out("Warning: " + kind_ + " " + name_ + " missing attribute \"" + std::string(key) +
                "\"; using default: " + repr(default_));
  return default_;
}

void AttributeProxy::set(std::string_view key, Value v) {
  // Works on a copy that then replaces the original; a wrapped value that is no mapping is dropped
  // for a new one.
  Value::Mapping m = wrapped_.is_mapping() ? wrapped_.as_mapping() : Value::Mapping{};
  insert_or_replace(m, key, std::move(v));
  wrapped_ = Value(std::move(m));
}

bool AttributeProxy::has(std::string_view key) const { return wrapped_.find(key) != nullptr; }

}  // namespace mobrin
