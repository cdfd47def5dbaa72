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

class Property {
 public:
  // A property made by the program: value is in its escaped (wire) form.
  // `params` is the raw parameter text without the leading ';' (may be "").
  Property(std::string name, std::string params, std::string value);

  // A line read from a file (already unfolded). A line that does not parse
  // as name[;params]:value is kept verbatim and never interpreted.
  static Property from_line(std::string line);

  const std::string& name() const { return name_; }    // upper-cased
  const std::string& params() const { return params_; }
  const std::string& value() const { return value_; }  // raw, escaped form
  bool verbatim() const { return verbatim_; }
  // Value of parameter `pname` (case-insensitive), unquoted; nullopt if absent.
  std::optional<std::string> param(std::string_view pname) const;
  // The unfolded line as it will be written (original text when untouched).
  std::string line() const;
  // 1-based line number in the source file; 0 for made properties.
  int source_line() const { return source_line_; }
  void set_source_line(int n) { source_line_ = n; }

 private:
  Property() = default;
  std::string name_;
  std::string params_;
  std::string value_;
  std::string original_;  // non-empty for lines read from a file
  bool verbatim_ = false;
  int source_line_ = 0;
};

class Component;
using ComponentPtr = std::shared_ptr<Component>;

class Component {
 public:
  explicit Component(std::string name);  // e.g. "VEVENT"; stored upper-cased

  const std::string& name() const { return name_; }
  int source_line() const { return source_line_; }
  void set_source_line(int n) { source_line_ = n; }

  // Properties, by upper-case name.
  const Property* find(std::string_view pname) const;  // first occurrence
  std::vector<const Property*> find_all(std::string_view pname) const;
  bool has(std::string_view pname) const { return find(pname) != nullptr; }
  void remove_all(std::string_view pname);
  void add(Property p);  // appended after the last property, before children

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

}  // namespace ical
