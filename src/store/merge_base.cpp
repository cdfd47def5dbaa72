#include "store/merge_base.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ical/parse.h"

namespace mobrin {
namespace {

using ical::Component;
using ical::ComponentPtr;
using ical::Property;

std::size_t common_prefix(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  constexpr std::size_t kBlock = 4096;
  std::size_t i = 0;
  while (i + kBlock <= n && std::memcmp(a.data() + i, b.data() + i, kBlock) == 0) i += kBlock;
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// The common tail of a and b, at most `limit` bytes.
std::size_t common_suffix(std::string_view a, std::string_view b, std::size_t limit) {
  constexpr std::size_t kBlock = 4096;
  std::size_t i = 0;
  while (i + kBlock <= limit &&
         std::memcmp(a.data() + a.size() - i - kBlock, b.data() + b.size() - i - kBlock, kBlock) == 0)
    i += kBlock;
  while (i < limit && a[a.size() - 1 - i] == b[b.size() - 1 - i]) ++i;
  return i;
}

bool line_end(char c) { return c == '\r' || c == '\n'; }

// Where each of the calendar's own items starts in `text`, the bytes its
// parse read from `buffer` (the properties view the buffer at the offsets
// of their lines). nullopt where that is not certain: an item is a place
// to cut only when its first line is known.
class ItemStarts {
 public:
  ItemStarts(std::string_view text, const char* buffer) : text_(text), buffer_(buffer) {}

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

// Base's events from its differing middle only, or null when a full parse
// is needed to be sure.
ComponentPtr partial_base(std::string_view base, std::string_view theirs_text, const char* buffer,
                          const Component& theirs) {
  const std::size_t prefix = common_prefix(base, theirs_text);
  const std::size_t suffix =
      common_suffix(base, theirs_text, std::min(base.size(), theirs_text.size()) - prefix);
  const auto& items = theirs.items();
  const std::size_t n = items.size();
  const ItemStarts starts(theirs_text, buffer);

  // The last item starting inside the shared head; everything before it is
  // the same in both texts.
  std::size_t a = 0, head = 0;
  for (std::size_t j = 0; j < n; ++j) {
    const auto at = starts.of(items[j]);
    if (!at) continue;
    if (*at > prefix) break;
    a = j;
    head = *at;
  }
  if (a == 0) head = 0;  // from the very start, BEGIN:VCALENDAR included
  // The first item from there on that starts inside the shared tail.
  std::size_t c = n, tail = base.size();
  for (std::size_t j = a; j < n; ++j) {
    const auto at = starts.of(items[j]);
    if (at && *at >= theirs_text.size() - suffix) {
      c = j;
      tail = base.size() - (theirs_text.size() - *at);
      break;
    }
  }
  if (tail < head) return nullptr;
  // Base must start and end its middle on lines of its own: no fold into
  // or out of the shared parts.
  if (a > 0 && head < base.size() &&
      (base[head] == ' ' || base[head] == '\t' || line_end(base[head])))
    return nullptr;
  if (c < n && tail > 0 && !line_end(base[tail - 1])) return nullptr;

  std::string middle;
  middle.reserve(tail - head + 40);
  if (a > 0) middle += "BEGIN:VCALENDAR\r\n";
  middle.append(base.substr(head, tail - head));
  if (c < n) middle += "END:VCALENDAR\r\n";
  ComponentPtr read;
  try {
    read = ical::parse_calendar(std::move(middle));
  } catch (const ical::ParseError&) {
    return nullptr;  // the full parse decides what is wrong
  }
  // A calendar that ended inside the middle leaves the added END behind.
  if (c < n && !read->trailer().empty()) return nullptr;

  auto events = std::make_shared<Component>("VCALENDAR");
  add_events(*events, items, 0, a);
  add_events(*events, read->items(), 0, read->items().size());
  add_events(*events, items, c, n);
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
