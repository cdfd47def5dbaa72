#pragma once
// The iCalendar content-line tree: components hold properties and child
// components in file order. A property read from a file keeps its original
// (unfolded) line and is written back from it untouched, so a save changes
// only what was edited.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ical {

struct LineParts;

class Property {
 public:
  // A property made by the program: value is in its escaped (wire) form.
  // `params` is the raw parameter text without the leading ';' (may be "").
  // Throws std::invalid_argument when the three could not be written as one
  // content line that reads back the same: a name that is not letters,
  // digits and '-', params that do not parse, a line break, invalid UTF-8.
  Property(std::string name, std::string params, std::string value);
  Property(const Property& o);
  Property& operator=(const Property& o);
  Property(Property&&) noexcept = default;
  Property& operator=(Property&&) noexcept = default;

  // A line read from a file (already unfolded). A line that does not parse
  // as name[;params]:value is kept verbatim and never interpreted. Throws
  // std::invalid_argument for a line that cannot stand as one content line
  // (empty, holding CR or LF, starting with a space or tab, invalid UTF-8).
  static Property from_line(std::string line);

  // Only the parser (and from_line) can make this key, so only they use the
  // constructor below, which trusts its input; the parser builds properties
  // in place in their component's list with it.
  class ReadKey {
    friend class Parser;
    friend class Property;
    ReadKey() = default;
  };
  // A line already known to be valid UTF-8 without line breaks; `parts` is
  // its split, or null when it does not parse (kept verbatim).
  Property(ReadKey, std::string_view line, const LineParts* parts, int source_line);

  // name, params and value are empty for a verbatim line.
  const std::string& name() const { return name_; }    // upper-cased
  const std::string& params() const { return params_; }
  const std::string& value() const { return value_; }  // raw, escaped form
  bool verbatim() const { return verbatim_; }
  // Value of parameter `pname` (case-insensitive) with its quotes removed;
  // a list keeps its commas (a="x","y" gives x,y). nullopt if absent.
  std::optional<std::string> param(std::string_view pname) const;
  // The unfolded line as it will be written (original text when untouched).
  std::string line() const;
  // Calls put(std::string_view) with the pieces of line() in order, without
  // joining them (for the writer).
  template <class Put>
  void put_line(Put&& put) const {
    if (original_) {
      put(std::string_view(*original_));
      return;
    }
    put(std::string_view(name_));
    if (!params_.empty()) {
      put(std::string_view(";"));
      put(std::string_view(params_));
    }
    put(std::string_view(":"));
    put(std::string_view(value_));
  }
  // 1-based line number in the source file; 0 for made properties.
  int source_line() const { return source_line_; }
  void set_source_line(int n) { source_line_ = n; }

  // Same name, params, value, verbatim flag and written line (source line
  // numbers are not compared).
  bool operator==(const Property& o) const;

 private:
  Property() = default;

  std::string name_;
  std::string params_;
  std::string value_;
  // The line as written when it differs from NAME[;params]:value, that is
  // for verbatim lines and names not written in upper case; else null (a
  // pointer, as it is rare and a property should stay small).
  std::unique_ptr<std::string> original_;
  int source_line_ = 0;
  bool verbatim_ = false;
};

class Component;
using ComponentPtr = std::shared_ptr<Component>;

class Component {
 public:
  // e.g. "VEVENT"; stored upper-cased. Throws std::invalid_argument when the
  // name holds a line break.
  explicit Component(std::string name);

  const std::string& name() const { return name_; }
  int source_line() const { return source_line_; }
  void set_source_line(int n) { source_line_ = n; }

  // Properties, by upper-case name.
  const Property* find(std::string_view pname) const;  // first occurrence
  std::vector<const Property*> find_all(std::string_view pname) const;
  bool has(std::string_view pname) const { return find(pname) != nullptr; }
  void remove_all(std::string_view pname);
  // Inserted right after the last property (before the children that follow
  // it); at the front when there is no property yet.
  void add(Property p);

  // Child components in order.
  std::vector<ComponentPtr> children(std::string_view cname) const;
  bool has_child(std::string_view cname) const;
  void add_child(ComponentPtr c);                // at the end
  bool remove_child(const Component* c);         // false when not a child

  // Items in file order, for writing.
  using Item = std::variant<Property, ComponentPtr>;
  const std::vector<Item>& items() const { return items_; }
  std::vector<Item>& items() { return items_; }

  // Original BEGIN/END line text (keeps the writer's case), if read from file.
  std::string begin_line() const;
  std::string end_line() const;
  void set_original_delimiters(std::string begin, std::string end);

 private:
  std::string name_;
  std::vector<Item> items_;
  std::string begin_original_, end_original_;
  int source_line_ = 0;
};

// Deep comparison: names, BEGIN/END lines and items in order (source line
// numbers are not compared).
bool same_tree(const Component& a, const Component& b);

// ASCII case-insensitive equality, as names of properties, parameters and
// components are compared.
bool iequals(std::string_view a, std::string_view b);

}  // namespace ical
