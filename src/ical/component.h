#pragma once
// The iCalendar content-line tree: components hold properties and child
// components in file order. A property read from a file keeps its original
// (unfolded) line and is written back from it untouched, so a save changes
// only what was edited. Properties read from a file view the file's text,
// which every component read from it keeps alive; nothing is copied per
// property, which keeps loading fast and small.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/ascii.h"

namespace ical {

class Property {
 public:
  // A property made by the program: value is in its escaped (wire) form.
  // `params` is the raw parameter text without the leading ';' (may be "").
  // Throws std::invalid_argument when the three could not be written as one
  // content line that reads back the same: a name that is not letters,
  // digits and '-', params that do not parse, a line break, invalid UTF-8.
  Property(std::string_view name, std::string_view params, std::string_view value);
  // A copy owns its text, so it may outlive the tree it was taken from.
  Property(const Property& o);
  Property& operator=(const Property& o);
  // A move keeps viewing the file's text: properties are moved only within
  // their own component's list, whose component keeps that text alive.
  Property(Property&&) noexcept = default;
  Property& operator=(Property&&) noexcept = default;
  ~Property();

  // A line read from a file (already unfolded). A line that does not parse
  // as name[;params]:value is kept verbatim and never interpreted. Throws
  // std::invalid_argument for a line that cannot stand as one content line
  // (empty, holding CR or LF, starting with a space or tab, invalid UTF-8).
  static Property from_line(std::string_view line);

  // Only the parser (and from_line) can make this key, so only they use the
  // constructor below, which trusts its input.
  class ReadKey {
    friend class Parser;
    friend class Property;
    ReadKey() = default;
  };
  // `line` is valid UTF-8 without line breaks and stays alive as long as
  // the property (it lies in the text its component keeps). name_size is 0
  // for a line that does not parse (kept verbatim); else the value starts
  // at line[value_start].
  Property(ReadKey, std::string_view line, std::uint32_t name_size, std::uint32_t value_start,
           bool lower_case_in_name, int source_line);

  // name, params and value are empty for a verbatim line.
  std::string_view name() const;  // upper-cased
  std::string_view params() const {
    return name_size_ != 0 && text_[name_size_] == ';'
               ? line().substr(name_size_ + 1, value_start_ - name_size_ - 2)
               : std::string_view();
  }
  std::string_view value() const {  // raw, escaped form
    return name_size_ != 0 ? line().substr(value_start_) : std::string_view();
  }
  bool verbatim() const { return name_size_ == 0; }
  // Value of parameter `pname` (case-insensitive) with its quotes removed;
  // a list keeps its commas (a="x","y" gives x,y). nullopt if absent.
  std::optional<std::string> param(std::string_view pname) const;
  // The unfolded line as it will be written (original text when untouched).
  std::string_view line() const { return std::string_view(text_, size_); }
  // 1-based line number in the source file; 0 for made properties.
  int source_line() const { return source_line_; }
  void set_source_line(int n) { source_line_ = n; }

  // Same written line (and so the same name, params, value and verbatim
  // flag); source line numbers are not compared.
  bool operator==(const Property& o) const { return line() == o.line(); }

 private:
  Property() = default;
  void own(std::string line, std::string upper_name);
  void set_text(std::string_view line);

  // Text a property needs beyond the file's: its whole line when made or
  // copied, and the upper-cased name when the line writes it otherwise.
  // Behind a pointer, as most properties need none and should stay small.
  struct Owned {
    std::string line;
    std::string upper_name;
  };

  // The line, NAME[;params]:value as written: into the file's text or
  // owned_. A pointer and a 32-bit size rather than a view keep a property
  // at 32 bytes; a file's lines are far below 4 GB.
  const char* text_ = "";
  std::uint32_t size_ = 0;
  std::uint32_t name_size_ = 0;
  std::uint32_t value_start_ = 0;
  std::int32_t source_line_ = 0;
  std::unique_ptr<Owned> owned_;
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
  // Puts `p` where the first property of its name is, and removes the
  // others of that name; adds it as add() does when there is none. An edit
  // that changes one value leaves the order of the lines as it was.
  void replace(Property p);

  // Child components in order.
  std::vector<ComponentPtr> children(std::string_view cname) const;
  bool has_child(std::string_view cname) const;
  void add_child(ComponentPtr c);                // at the end
  bool remove_child(const Component* c);         // false when not a child
  // Puts `c` where `old` is; false when `old` is not a child.
  bool replace_child(const Component* old, ComponentPtr c);
  // In one pass, each child becomes with(child): itself, another
  // component, or none (null removes it). The merge of a large calendar
  // changes many children at once.
  void replace_children(const std::function<ComponentPtr(const ComponentPtr&)>& with);
  // The `count` items from item `at` on, all child components, give way to
  // `with`. Throws std::invalid_argument when the range leaves the items
  // or holds a property.
  void replace_child_run(std::size_t at, std::size_t count, std::vector<ComponentPtr> with);

  // Items in file order, for writing.
  using Item = std::variant<Property, ComponentPtr>;
  const std::vector<Item>& items() const { return items_; }

  // Original BEGIN/END line text (keeps the writer's case), if read from file.
  std::string begin_line() const;
  std::string end_line() const;
  // The BEGIN/END text as read; empty when it was the plain BEGIN:NAME.
  const std::string& begin_original() const { return begin_original_; }
  const std::string& end_original() const { return end_original_; }
  void set_original_delimiters(std::string begin, std::string end);

  // Bytes that followed END:VCALENDAR in the file, kept as they were and
  // written back after it (some feeds add a line there). Empty for most.
  const std::string& trailer() const { return trailer_; }
  void set_trailer(std::string t) { trailer_ = std::move(t); }

 private:
  friend class Parser;

  std::string name_;
  std::vector<Item> items_;
  // The text of the file it was read from, which its properties view.
  std::shared_ptr<const std::string> source_;
  std::string begin_original_, end_original_;
  std::string trailer_;
  int source_line_ = 0;
};

// Deep comparison: names, BEGIN/END lines, items in order and trailers
// (source line numbers are not compared).
bool same_tree(const Component& a, const Component& b);

// Names of properties, parameters and components compare without regard
// to ASCII case.
using mobrin::iequals;

// A copy sharing no component with `c` (its children copied as well), so
// that an event made from another never holds that one's alarms.
ComponentPtr deep_copy(const Component& c);

}  // namespace ical
