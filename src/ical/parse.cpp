#include "ical/parse.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "base/utf8.h"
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
    out.assign(s.substr(0, mobrin::utf8_prefix_bytes(s, kMax)));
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

ParseError::ParseError(int line, std::string reason, std::size_t invalid_utf8_at)
    : std::runtime_error(what_text(line, reason)),
      line_(line),
      reason_(std::move(reason)),
      invalid_utf8_at_(invalid_utf8_at) {}

// Builds the BEGIN/END tree from logical lines, splitting each line once.
// A component's items wait in one stack of pending items until its END, so
// that its list is allocated once at its final size and no property is
// ever moved.
class Parser {
 public:
  explicit Parser(std::shared_ptr<std::string> source, std::size_t skip)
      : source_(std::move(source)),
        lines_(source_->data() + skip, source_->data() + source_->size()) {}

  ComponentPtr run() {
    LogicalLine l;
    while (!done_ && lines_.next(l)) {
      const auto parts = split_content_line(l.text);
      if (parts && is_name(parts->name, "BEGIN"))
        begin(l, *parts);
      else if (parts && is_name(parts->name, "END"))
        end(l, *parts);
      else
        property(l, parts ? &*parts : nullptr);
    }
    if (!open_.empty()) {
      const Component* c = open_.back().component.get();
      throw ParseError(lines_.physical_lines(), "file ends inside " + shown(c->name()) +
                                                    " begun at line " + std::to_string(c->source_line()));
    }
    if (!root_) throw ParseError(0, "no VCALENDAR");
    return std::move(root_);
  }

 private:
  // `name` in upper case equals `upper`; most lines fail on the length.
  static bool is_name(std::string_view name, std::string_view upper) {
    return name.size() == upper.size() && iequals(name, upper);
  }

  // `line` is exactly `keyword` + ':' + `name` (the plain delimiter form).
  static bool is_plain(std::string_view line, std::string_view keyword, const std::string& name) {
    return line.size() == keyword.size() + 1 + name.size() && line.starts_with(keyword) &&
           line[keyword.size()] == ':' && line.ends_with(name);
  }

  // A property line, or a child component, waiting for its component's END.
  struct Pending {
    std::string_view line{};
    std::uint32_t name_size = 0;  // 0: verbatim
    std::uint32_t value_start = 0;
    int number = 0;
    bool lower_case_in_name = false;
    ComponentPtr child;  // set for a child component
  };

  struct Open {
    ComponentPtr component;
    std::string_view begin_text;  // empty when it is the plain BEGIN:NAME
    std::size_t first_pending;    // where its items start in pending_
  };

  void begin(const LogicalLine& l, const LineParts& parts) {
    const int n = l.number;
    if (open_.size() >= kMaxDepth)
      throw ParseError(n, "components nested more than " + std::to_string(kMaxDepth) + " deep");
    auto c = std::make_shared<Component>(std::string(parts.value));
    c->set_source_line(n);
    if (open_.empty()) {
      if (c->name() != "VCALENDAR")
        throw ParseError(n, "component " + shown(c->name()) + " outside VCALENDAR");
    } else if (c->name() == "VCALENDAR") {
      throw ParseError(n, "a second VCALENDAR");
    }
    const std::string_view begin_text = is_plain(l.text, "BEGIN", c->name()) ? std::string_view() : l.text;
    open_.push_back({std::move(c), begin_text, pending_.size()});
  }

  void end(const LogicalLine& l, const LineParts& parts) {
    const int n = l.number;
    if (open_.empty()) throw ParseError(n, "END:" + shown(parts.value) + " without BEGIN");
    Open& o = open_.back();
    Component& c = *o.component;
    if (!iequals(parts.value, c.name()))
      throw ParseError(n, "END:" + shown(parts.value) + " does not match BEGIN:" + shown(c.name()) +
                              " of line " + std::to_string(c.source_line()));
    c.set_original_delimiters(std::string(o.begin_text),
                              is_plain(l.text, "END", c.name()) ? std::string() : std::string(l.text));
    c.source_ = source_;
    c.items_.reserve(pending_.size() - o.first_pending);
    for (std::size_t i = o.first_pending; i < pending_.size(); ++i) {
      Pending& p = pending_[i];
      if (p.child)
        c.items_.emplace_back(std::move(p.child));
      else
        c.items_.emplace_back(std::in_place_type<Property>, Property::ReadKey(), p.line, p.name_size,
                              p.value_start, p.lower_case_in_name, p.number);
    }
    pending_.resize(o.first_pending);
    ComponentPtr done = std::move(o.component);
    open_.pop_back();
    if (open_.empty()) {
      root_ = std::move(done);
      take_trailer();
    } else
      pending_.push_back({.child = std::move(done)});
  }

  // Whatever follows END:VCALENDAR is kept byte for byte and ends the
  // read, unless it holds a second calendar, which is refused.
  void take_trailer() {
    const char* p = lines_.position();
    const char* const stop = lines_.end();
    if (p == stop) return;
    int number = lines_.physical_lines();
    for (const char* q = p; q < stop;) {
      const char* e = q;
      while (e < stop && *e != '\r' && *e != '\n') ++e;
      ++number;
      if (iequals(std::string_view(q, static_cast<std::size_t>(e - q)), "BEGIN:VCALENDAR"))
        throw ParseError(number, "a second VCALENDAR");
      if (e < stop && *e++ == '\r' && e < stop && *e == '\n') ++e;
      q = e;
    }
    root_->set_trailer(std::string(p, stop));
    done_ = true;
  }

  void property(const LogicalLine& l, const LineParts* parts) {
    if (open_.empty()) throw ParseError(l.number, "text before BEGIN:VCALENDAR");
    Pending& p = pending_.emplace_back();
    p.line = l.text;
    p.number = l.number;
    if (parts) {
      p.name_size = static_cast<std::uint32_t>(parts->name.size());
      p.value_start = static_cast<std::uint32_t>(parts->value.data() - l.text.data());
      p.lower_case_in_name = parts->lower_case_in_name;
    }
  }

  std::shared_ptr<std::string> source_;
  LogicalLineReader lines_;
  ComponentPtr root_;
  bool done_ = false;  // the rest of the text is the root's trailer
  std::vector<Open> open_;  // innermost last
  std::vector<Pending> pending_;
};

ComponentPtr parse_calendar(std::string&& text) {
  // A 0-byte file is what a user gets from "new empty file": an empty
  // calendar, not a broken one.
  if (text.empty()) return std::make_shared<Component>("VCALENDAR");
  std::size_t skip = text.starts_with(kBom) ? kBom.size() : 0;
  const std::string_view body = std::string_view(text).substr(skip);
  // The whole file is decoded before it is read as lines, so a character
  // split by a fold is invalid too.
  if (const std::size_t bad = mobrin::utf8_first_invalid(body); bad != std::string_view::npos)
    throw ParseError(line_number_at(body, bad), "invalid UTF-8", skip + bad);
  // Made shared before it is read, as moving a short string would move its
  // characters away from the views into it.
  return Parser(std::make_shared<std::string>(std::move(text)), skip).run();
}

ComponentPtr parse_calendar(std::string_view text) { return parse_calendar(std::string(text)); }

}  // namespace ical
