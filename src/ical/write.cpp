#include "ical/write.h"

#include <cstring>
#include <functional>
#include <stdexcept>
#include <variant>

namespace ical {
namespace {

constexpr std::size_t kMaxOctets = 75;

bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Appends one logical line, given in pieces, folding it as it goes: no
// physical line longer than kMaxOctets, counting the `indent` octets that
// start each continuation, and no cut inside a UTF-8 character.
class Folder {
 public:
  // indent < kMaxOctets - 3, so that any character fits on a fresh line.
  Folder(std::string& out, std::string_view sep, std::size_t indent)
      : out_(out), sep_(sep), indent_(indent) {}

  void put(std::string_view piece) {
    while (!piece.empty()) {
      const std::size_t room = kMaxOctets > column_ ? kMaxOctets - column_ : 0;
      if (piece.size() <= room) {
        out_.append(piece);
        column_ += piece.size();
        return;
      }
      std::size_t cut = room;
      while (cut > 0 && is_continuation_byte(piece[cut])) --cut;
      if (cut == 0) {
        if (column_ > line_start_) {  // the character fits on a fresh line
          new_line();
          continue;
        }
        cut = room;  // not UTF-8 at all: cut where the line is full
      }
      out_.append(piece.substr(0, cut));
      piece.remove_prefix(cut);
      new_line();
    }
  }

 private:
  void new_line() {
    out_.append(sep_);
    column_ = line_start_ = indent_;
  }

  std::string& out_;
  std::string_view sep_;
  std::size_t indent_;
  std::size_t column_ = 0;      // octets on the current physical line
  std::size_t line_start_ = 0;  // octets before its content (0 on the first)
};

// Octets of a continuation's start: what `sep` puts after its last line break.
std::size_t indent_of(std::string_view sep) {
  const std::size_t last_break = sep.find_last_of("\r\n");
  return last_break == std::string_view::npos ? sep.size() : sep.size() - last_break - 1;
}

constexpr std::string_view kSep = "\r\n ";
constexpr std::string_view kEnd = "\r\n";

void write_line(std::string& out, std::string_view line) {
  if (line.size() <= kMaxOctets) {  // most lines need no folding
    const std::size_t at = out.size();
    out.resize(at + line.size() + kEnd.size());
    std::memcpy(out.data() + at, line.data(), line.size());
    std::memcpy(out.data() + at + line.size(), kEnd.data(), kEnd.size());
    return;
  }
  Folder f(out, kSep, 1);
  f.put(line);
  out.append(kEnd);
}

// Appends the text of `c` to `out`, handing `out` to `emit` and emptying it
// whenever it holds `chunk` bytes or more.
class ChunkWriter {
 public:
  ChunkWriter(std::string& out, std::size_t chunk, const std::function<void(std::string_view)>* emit)
      : out_(out), chunk_(chunk), emit_(emit) {}

  void component(const Component& c) {
    delimiter(c, "BEGIN:", c.begin_original());
    for (const auto& item : c.items()) {
      if (const auto* p = std::get_if<Property>(&item))
        write_line(out_, p->line());
      else
        component(*std::get<ComponentPtr>(item));
      if (emit_ && out_.size() >= chunk_) flush();
    }
    delimiter(c, "END:", c.end_original());
    out_.append(c.trailer());
  }

  // A BEGIN or END line: as read when it was written otherwise, else the
  // plain form, put together without a temporary string.
  void delimiter(const Component& c, std::string_view keyword, const std::string& original) {
    if (!original.empty() || keyword.size() + c.name().size() > kMaxOctets) {
      write_line(out_, original.empty() ? std::string(keyword) + c.name() : original);
      return;
    }
    out_.append(keyword);
    out_.append(c.name());
    out_.append(kEnd);
  }

  void flush() {
    if (!emit_ || out_.empty()) return;
    (*emit_)(out_);
    out_.clear();
  }

 private:
  std::string& out_;
  std::size_t chunk_;
  const std::function<void(std::string_view)>* emit_;
};

std::size_t estimate(const Component& c) {
  std::size_t n = 2 * (c.name().size() + 10);
  for (const auto& item : c.items()) {
    if (const auto* p = std::get_if<Property>(&item))
      n += p->line().size() + 2;
    else
      n += estimate(*std::get<ComponentPtr>(item));
  }
  return n + c.trailer().size();
}

}  // namespace

std::string serialize(const Component& c) {
  std::string out;
  const std::size_t n = estimate(c);
  out.reserve(n + n / 32 + 64);  // about 3 octets of folding per 75
  ChunkWriter(out, 0, nullptr).component(c);
  return out;
}

void serialize_in_chunks(const Component& c, const std::function<void(std::string_view)>& emit,
                         std::size_t chunk) {
  std::string out;
  // Room for a full chunk and the longest usual line after it, so the one
  // buffer is reused from the first chunk to the last.
  out.reserve(chunk + chunk / 4);
  ChunkWriter writer(out, chunk, &emit);
  writer.component(c);
  writer.flush();
}

std::string fold_line(std::string_view line, std::string_view sep) {
  std::string out;
  const std::size_t indent = indent_of(sep);
  if (indent + 4 > kMaxOctets)
    throw std::invalid_argument("fold separator leaves no room for a character");
  out.reserve(line.size() + line.size() / 64 * sep.size() + sep.size());
  Folder f(out, sep, indent);
  f.put(line);
  return out;
}

}  // namespace ical
