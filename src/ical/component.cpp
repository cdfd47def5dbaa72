/*
 * Searches, edits, compares and copies the component tree. Properties and children share one
 * ordered list, items_, so a search first asks which kind an item holds, and lookups by property
 * name pass over verbatim lines. Pointers from find() and find_all() point into that list, so an
 * edit may invalidate them, while children are shared and live as long as someone holds them.
 */
#include "ical/component.h"

#include <algorithm>
#include <stdexcept>

#include "ical/content_line.h"

namespace ical {

Component::Component(std::string name) {
  if (name.find_first_of("\r\n") != std::string::npos)
    throw std::invalid_argument("component name holds a line break");
  name_ = to_upper_ascii(name);
}

const Property* Component::find(std::string_view pname) const {
  for (const Item& item : items_)
    if (const auto* p = std::get_if<Property>(&item))
      if (!p->verbatim() && iequals(p->name(), pname)) return p;
  return nullptr;
}

std::vector<const Property*> Component::find_all(std::string_view pname) const {
  std::vector<const Property*> out;
  for (const Item& item : items_)
    if (const auto* p = std::get_if<Property>(&item))
      if (!p->verbatim() && iequals(p->name(), pname)) out.push_back(p);
  return out;
}

void Component::remove_all(std::string_view pname) {
  std::erase_if(items_, [&](const Item& item) {
    const auto* p = std::get_if<Property>(&item);
    return p && !p->verbatim() && iequals(p->name(), pname);
  });
}

void Component::add(Property p) {
  // Searched from the back, verbatim lines included. With items [property, property, child] the
  // match is index 1, base() is index 2, and the new property lands before the child. With no
  // property, rend().base() is begin().
  auto last_property = std::find_if(items_.rbegin(), items_.rend(), [](const Item& item) {
    return std::holds_alternative<Property>(item);
  });
  // rbegin..rend: base() of the found reverse iterator is one past it.
  items_.insert(last_property.base(), std::move(p));
}

void Component::replace(Property p) {
  // Copied out because same_name is still used after `p` has been moved into the list.
  const std::string name(p.name());
  auto same_name = [&name](const Item& item) {
    const auto* q = std::get_if<Property>(&item);
    return q && !q->verbatim() && iequals(q->name(), name);
  };
  auto first = std::find_if(items_.begin(), items_.end(), same_name);
  if (first == items_.end()) return add(std::move(p));
  *first = std::move(p);
  // Starts one past `first`, or the property just put there would be removed as well.
  items_.erase(std::remove_if(std::next(first), items_.end(), same_name), items_.end());
}

std::vector<ComponentPtr> Component::children(std::string_view cname) const {
  std::vector<ComponentPtr> out;
  for (const Item& item : items_)
    if (const auto* c = std::get_if<ComponentPtr>(&item))
      if (iequals((*c)->name(), cname)) out.push_back(*c);
  return out;
}

bool Component::has_child(std::string_view cname) const {
  for (const Item& item : items_)
    if (const auto* c = std::get_if<ComponentPtr>(&item))
      if (iequals((*c)->name(), cname)) return true;
  return false;
}

void Component::add_child(ComponentPtr c) {
  if (!c) throw std::invalid_argument("null component");
  items_.emplace_back(std::move(c));
}

bool Component::remove_child(const Component* c) {
  // Matches by address, not content: an equal but separate component is not found.
  auto it = std::find_if(items_.begin(), items_.end(), [c](const Item& item) {
    const auto* child = std::get_if<ComponentPtr>(&item);
    return child && child->get() == c;
  });
  if (it == items_.end()) return false;
  items_.erase(it);
  return true;
}

bool Component::replace_child(const Component* old, ComponentPtr c) {
  if (!c) throw std::invalid_argument("null component");
  for (Item& item : items_)
    if (auto* child = std::get_if<ComponentPtr>(&item); child && child->get() == old) {
      *child = std::move(c);
      return true;
    }
  return false;
}

void Component::replace_children(const std::function<ComponentPtr(const ComponentPtr&)>& with) {
  // Building a new list keeps the work linear however many children change. Properties are moved
  // across in their order, so their text is not copied.
  std::vector<Item> kept;
  kept.reserve(items_.size());
  for (Item& item : items_) {
    if (auto* child = std::get_if<ComponentPtr>(&item)) {
      if (ComponentPtr c = with(*child)) kept.emplace_back(std::move(c));
      continue;
    }
    kept.push_back(std::move(item));
  }
  items_ = std::move(kept);
}

void Component::replace_child_run(std::size_t at, std::size_t count, std::vector<ComponentPtr> with) {
  // The subtraction avoids an overflow of `at + count`, and the first test keeps it from wrapping.
  // With 5 items and `at` 3, `count` may be 0 to 2.
  if (at > items_.size() || count > items_.size() - at)
    throw std::invalid_argument("replace_child_run: the run leaves the items");
  const auto first = items_.begin() + static_cast<std::ptrdiff_t>(at);
  const auto last = first + static_cast<std::ptrdiff_t>(count);
  if (std::any_of(first, last, [](const Item& item) { return std::holds_alternative<Property>(item); }))
    throw std::invalid_argument("replace_child_run: the run holds a property");
  // erase() invalidates `first` and `last`, so the insertion uses the iterator it returns. A
  // `count` of 0 makes this a plain insertion before item `at`.
  const auto put = items_.erase(first, last);
  items_.insert(put, std::make_move_iterator(with.begin()), std::make_move_iterator(with.end()));
}

std::string Component::begin_line() const {
  return begin_original_.empty() ? "BEGIN:" + name_ : begin_original_;
}

std::string Component::end_line() const {
  return end_original_.empty() ? "END:" + name_ : end_original_;
}

void Component::set_original_delimiters(std::string begin, std::string end) {
  begin_original_ = std::move(begin);
  end_original_ = std::move(end);
}

bool same_tree(const Component& a, const Component& b) {
  if (a.name() != b.name() || a.trailer() != b.trailer() || a.items().size() != b.items().size())
    return false;
  // Most components have the plain delimiters: no string to build.
  const bool plain = a.begin_original().empty() && b.begin_original().empty() &&
                     a.end_original().empty() && b.end_original().empty();
  // An empty original stands for the line built from the name, so it equals a stored
  // "BEGIN:VEVENT" but not "begin:vevent".
  if (!plain && (a.begin_line() != b.begin_line() || a.end_line() != b.end_line())) return false;
  for (std::size_t i = 0; i < a.items().size(); ++i) {
    const auto& x = a.items()[i];
    const auto& y = b.items()[i];
    // Equal indexes mean the same kind of item, so std::get on `y` below cannot throw.
    if (x.index() != y.index()) return false;
    if (const auto* p = std::get_if<Property>(&x)) {
      if (!(*p == std::get<Property>(y))) return false;
    } else if (!same_tree(*std::get<ComponentPtr>(x), *std::get<ComponentPtr>(y))) {
      return false;
    }
  }
  return true;
}

ComponentPtr deep_copy(const Component& c) {
  // The copy constructor duplicates the properties but only the pointers to the children. The next
  // line swaps each child for its own deep copy; without it, editing an alarm in the copy would
  // change the original's too.
  auto copy = std::make_shared<Component>(c);
  copy->replace_children([](const ComponentPtr& child) { return deep_copy(*child); });
  return copy;
}

}  // namespace ical
