#include "ical/parse.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "ical/content_line.h"
#include "ical/line_reader.h"

namespace ical {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
// Real calendars nest four deep at most; the limit keeps the recursive
// writer and destructors of a hostile file off the end of the stack.
constexpr std::size_t kMaxDepth = 100;

// A name from the file as shown in a message: control characters as '?',
// long ones cut at a character boundary, so a message stays readable.
std::string shown(std::string_view s) {
  constexpr std::size_t kMax = 40;
  std::string out;
  if (s.size() > kMax) {
    std::size_t cut = kMax;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
    out.assign(s.substr(0, cut));
    out += "...";
  } else {
    out.assign(s);
  }
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return out;
}

std::string what_text(int line, const std::string& reason) {
  if (line <= 0) return reason;
  return "line " + std::to_string(line) + ": " + reason;
}

}  // namespace

ParseError::ParseError(int line, std::string reason)
    : std::runtime_error(what_text(line, reason)), line_(line), reason_(std::move(reason)) {}

// Builds the BEGIN/END tree from logical lines. It holds Property's read
// key, so each line is split once and its property built in place.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  ComponentPtr run() {
    read_lines();
    for (std::size_t i = 0; i < read_.lines.size(); ++i) {
      const LogicalLine& l = read_.lines[i];
      const auto parts = split_content_line(l.text);
      if (parts && is_name(parts->name, "BEGIN"))
        begin(l, *parts, items_[i]);
      else if (parts && is_name(parts->name, "END"))
        end(l.text, *parts, l.number);
      else
        property(l.text, parts ? &*parts : nullptr, l.number);
    }
    if (!open_.empty()) {
      const Component* c = open_.back().component;
      throw ParseError(read_.physical, "file ends inside " + shown(c->name()) + " begun at line " +
                                           std::to_string(c->source_line()));
    }
    if (!root_) throw ParseError(0, "no VCALENDAR");
    return std::move(root_);
  }

 private:
  // Reads every logical line first and counts each component's items, so
  // that a component's list is allocated once at its final size and no
  // property is ever moved. The counts only size the lists: a line the
  // quick look takes for BEGIN or END wrongly costs a reallocation, nothing
  // else.
  void read_lines() {
    read_ = read_logical_lines(text_);
    items_.assign(read_.lines.size(), 0);
    std::vector<std::size_t> open;  // indexes of BEGIN lines
    for (std::size_t i = 0; i < read_.lines.size(); ++i) {
      const std::string_view text = read_.lines[i].text;
      if (looks_like(text, "END")) {
        if (!open.empty()) open.pop_back();
        continue;
      }
      if (!open.empty()) ++items_[open.back()];
      if (looks_like(text, "BEGIN")) open.push_back(i);
    }
  }

  // True when `line` starts with `name` (any case) then ':' or ';'.
  static bool looks_like(std::string_view line, std::string_view name) {
    return line.size() > name.size() && (line[name.size()] == ':' || line[name.size()] == ';') &&
           is_name(line.substr(0, name.size()), name);
  }

  // `name` in upper case equals `upper`; most lines fail on the length.
  static bool is_name(std::string_view name, std::string_view upper) {
    return name.size() == upper.size() && iequals(name, upper);
  }

  // `line` is exactly `keyword` + ':' + `name` (the plain delimiter form).
  static bool is_plain(std::string_view line, std::string_view keyword, const std::string& name) {
    return line.size() == keyword.size() + 1 + name.size() && line.starts_with(keyword) &&
           line[keyword.size()] == ':' && line.ends_with(name);
  }

  struct Open {
    Component* component;
    std::string begin_text;  // empty when it is the plain BEGIN:NAME
  };

  void begin(const LogicalLine& l, const LineParts& parts, std::uint32_t items) {
    const std::string_view line = l.text;
    const int n = l.number;
    if (open_.size() >= kMaxDepth)
      throw ParseError(n, "components nested more than " + std::to_string(kMaxDepth) + " deep");
    auto c = std::make_shared<Component>(std::string(parts.value));
    c->set_source_line(n);
    c->items().reserve(items);
    if (open_.empty()) {
      if (root_) {
        if (c->name() == "VCALENDAR") throw ParseError(n, "a second VCALENDAR");
        throw ParseError(n, "text after END:VCALENDAR");
      }
      if (c->name() != "VCALENDAR")
        throw ParseError(n, "component " + shown(c->name()) + " outside VCALENDAR");
      root_ = c;
    } else {
      if (c->name() == "VCALENDAR") throw ParseError(n, "a second VCALENDAR");
      open_.back().component->items().emplace_back(c);
    }
    std::string begin_text;
    if (!is_plain(line, "BEGIN", c->name())) begin_text.assign(line);
    open_.push_back({c.get(), std::move(begin_text)});
  }

  void end(std::string_view line, const LineParts& parts, int n) {
    if (open_.empty()) {
      if (root_) throw ParseError(n, "text after END:VCALENDAR");
      throw ParseError(n, "END:" + shown(parts.value) + " without BEGIN");
    }
    Open& o = open_.back();
    Component* c = o.component;
    if (!iequals(parts.value, c->name()))
      throw ParseError(n, "END:" + shown(parts.value) + " does not match BEGIN:" +
                              shown(c->name()) + " of line " +
                              std::to_string(c->source_line()));
    std::string end_text;
    if (!is_plain(line, "END", c->name())) end_text.assign(line);
    c->set_original_delimiters(std::move(o.begin_text), std::move(end_text));
    open_.pop_back();
  }

  void property(std::string_view line, const LineParts* parts, int n) {
    if (open_.empty()) {
      if (root_) throw ParseError(n, "text after END:VCALENDAR");
      throw ParseError(n, "text before BEGIN:VCALENDAR");
    }
    open_.back().component->items().emplace_back(std::in_place_type<Property>, Property::ReadKey(),
                                                 line, parts, n);
  }

  std::string_view text_;
  LogicalLines read_;
  std::vector<std::uint32_t> items_;  // per BEGIN line: the items of its component
  ComponentPtr root_;
  std::vector<Open> open_;  // innermost last
};

ComponentPtr parse_calendar(std::string_view text) {
  if (text.starts_with(kBom)) text.remove_prefix(kBom.size());
  // The whole file is decoded before it is read as lines, so a character
  // split by a fold is invalid too.
  if (const std::size_t bad = first_invalid_utf8(text); bad != std::string_view::npos)
    throw ParseError(line_number_at(text, bad), "invalid UTF-8");
  return Parser(text).run();
}

}  // namespace ical
