#include "store/merge_base.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ical/parse.h"
#include "store/text_compare.h"

namespace mobrin {
namespace {

using ical::Component;
using ical::ComponentPtr;
using ical::Property;

bool line_end(char c) { return c == '\r' || c == '\n'; }

// Where each of the calendar's own items starts in `text`, the bytes its
// parse read from `buffer` (the properties view the buffer at the offsets
// of their lines). nullopt where that is not certain: an item is a place
// to cut only when its first line is known.
class ItemStarts {
 public:
  ItemStarts(std::string_view text, const char* buffer) : text_(text), buffer_(buffer) {}

  // The offset of the first line inside `item` (its own for a property),
  // which grows with the item's place in the file; nullopt when unknown.
  std::optional<std::size_t> first_line(const Component::Item& item) const {
    if (const auto* p = std::get_if<Property>(&item)) return line_start(*p);
    const Component& c = *std::get<ComponentPtr>(item);
    if (c.items().empty()) return std::nullopt;
    return first_line(c.items().front());
  }

  std::optional<std::size_t> of(const Component::Item& item) const {
    if (const auto* p = std::get_if<Property>(&item)) return line_start(*p);
    const Component& c = *std::get<ComponentPtr>(item);
    // A component starts on the line before its first property: its BEGIN
    // line, unfolded and whole.
    if (c.items().empty()) return std::nullopt;
    const auto* first = std::get_if<Property>(&c.items().front());
    const auto at = first ? line_start(*first) : std::nullopt;
    if (!at || *at == 0 || !line_end(text_[*at - 1])) return std::nullopt;
    std::size_t end = *at - 1;  // the BEGIN line's text ends here
    if (text_[end] == '\n' && end > 0 && text_[end - 1] == '\r') --end;
    const std::string begin = c.begin_line();
    if (end < begin.size() || text_.substr(end - begin.size(), begin.size()) != begin)
      return std::nullopt;
    const std::size_t start = end - begin.size();
    if (start > 0 && !line_end(text_[start - 1])) return std::nullopt;
    return start;
  }

 private:
  std::optional<std::size_t> line_start(const Property& p) const {
    const char* at = p.line().data();
    if (p.line().empty() || at < buffer_ || at >= buffer_ + text_.size()) return std::nullopt;
    const auto offset = static_cast<std::size_t>(at - buffer_);
    if (text_[offset] != p.line().front()) return std::nullopt;
    return offset;
  }

  std::string_view text_;
  const char* buffer_;
};

void add_events(Component& to, const std::vector<Component::Item>& items, std::size_t from, std::size_t until) {
  for (std::size_t i = from; i < until; ++i)
    if (const auto* c = std::get_if<ComponentPtr>(&items[i]); c && (*c)->name() == "VEVENT")
      to.add_child(*c);
}

// Where base's differing middle lies: theirs' items [0, a) lie in the
// shared head and [c, n) in the shared tail; base's middle is the text
// [head, tail).
struct Cut {
  std::size_t a = 0, head = 0, c = 0, tail = 0;
};

// The last item starting inside the shared head of `prefix` bytes
// (everything before it is the same in both texts), and the first from
// there on that starts inside the shared tail of `suffix` bytes. Found by
// bisection on the items' first lines where those are known; walking every
// item costs a cache miss or more each, as much as reading the events.
Cut find_cut(std::string_view base, std::string_view theirs_text, const ItemStarts& starts,
             const std::vector<Component::Item>& items, std::size_t prefix, std::size_t suffix) {
  const std::size_t n = items.size();
  Cut cut{0, 0, n, base.size()};
  auto take_head = [&](std::size_t j) {
    const auto at = starts.of(items[j]);
    if (!at || *at > prefix) return false;
    cut.a = j;
    cut.head = *at;
    return true;
  };
  auto take_tail = [&](std::size_t j) {
    const auto at = starts.of(items[j]);
    if (!at || *at < theirs_text.size() - suffix) return false;
    cut.c = j;
    cut.tail = base.size() - (theirs_text.size() - *at);
    return true;
  };
  // The number of items whose first line is before `offset`.
  auto items_before = [&](std::size_t offset) -> std::optional<std::size_t> {
    std::size_t lo = 0, hi = n;
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      const auto at = starts.first_line(items[mid]);
      if (!at) return std::nullopt;
      if (*at < offset) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  };
  constexpr std::size_t kWalk = 8;  // items tried beside the bisection's
  const auto in_head = items_before(prefix + 1);
  const auto before_tail = items_before(theirs_text.size() - suffix);
  if (in_head && before_tail) {
    for (std::size_t j = *in_head, tried = 0; j > 1 && tried < kWalk; --j, ++tried)
      if (take_head(j - 1)) break;
    for (std::size_t j = std::max(*before_tail, cut.a), tried = 0; j < n && tried < kWalk; ++j, ++tried)
      if (take_tail(j)) break;
  } else {
    for (std::size_t j = 0; j < n; ++j) {
      const auto at = starts.of(items[j]);
      if (at && *at > prefix) break;
      take_head(j);
    }
    for (std::size_t j = cut.a; j < n; ++j)
      if (take_tail(j)) break;
  }
  if (cut.a == 0) cut.head = 0;  // from the very start, BEGIN:VCALENDAR included
  return cut;
}

// Whether base's middle starts and ends on lines of its own: no fold into
// or out of the shared parts.
bool on_own_lines(std::string_view base, const Cut& cut, std::size_t n) {
  if (cut.tail < cut.head) return false;
  if (cut.a > 0 && cut.head < base.size() &&
      (base[cut.head] == ' ' || base[cut.head] == '\t' || line_end(base[cut.head])))
    return false;
  return !(cut.c < n && cut.tail > 0 && !line_end(base[cut.tail - 1]));
}

// Base's middle read as a calendar of its own, or null when it does not read
// cleanly as one (the full parse then decides what is wrong).
ComponentPtr read_middle(std::string_view base, const Cut& cut, std::size_t n) {
  std::string middle;
  middle.reserve(cut.tail - cut.head + 40);
  if (cut.a > 0) middle += "BEGIN:VCALENDAR\r\n";
  middle.append(base.substr(cut.head, cut.tail - cut.head));
  if (cut.c < n) middle += "END:VCALENDAR\r\n";
  ComponentPtr read;
  try {
    read = ical::parse_calendar(std::move(middle));
  } catch (const ical::ParseError&) {
    return nullptr;
  }
  // A calendar that ended inside the middle leaves the added END behind.
  if (cut.c < n && !read->trailer().empty()) return nullptr;
  return read;
}

// Base's events from its differing middle only, or null when a full parse
// is needed to be sure.
ComponentPtr partial_base(std::string_view base, std::string_view theirs_text, const char* buffer,
                          const Component& theirs) {
  const std::size_t prefix = common_prefix(base, theirs_text);
  const std::size_t suffix =
      common_suffix(base, theirs_text, std::min(base.size(), theirs_text.size()) - prefix);
  const auto& items = theirs.items();
  const std::size_t n = items.size();
  const Cut cut = find_cut(base, theirs_text, ItemStarts(theirs_text, buffer), items, prefix, suffix);
  if (!on_own_lines(base, cut, n)) return nullptr;
  const ComponentPtr read = read_middle(base, cut, n);
  if (!read) return nullptr;
  // Theirs' shared head and tail, base's own middle.
  auto events = std::make_shared<Component>("VCALENDAR");
  add_events(*events, items, 0, cut.a);
  add_events(*events, read->items(), 0, read->items().size());
  add_events(*events, items, cut.c, n);
  return events;
}

}  // namespace

MergeInputs parse_for_merge(std::string_view base_text, std::string_view theirs_text) {
  MergeInputs in;
  std::string text(theirs_text);
  // The tree keeps this buffer (a moved string keeps its characters), so
  // its properties' places in it are places in theirs_text.
  const char* buffer = text.data();
  in.theirs = ical::parse_calendar(std::move(text));
  in.base = partial_base(base_text, theirs_text, buffer, *in.theirs);
  in.partial = in.base != nullptr;
  if (!in.base) in.base = ical::parse_calendar(base_text);
  return in;
}

}  // namespace mobrin
