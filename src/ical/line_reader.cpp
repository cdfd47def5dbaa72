#include "ical/line_reader.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace ical {
namespace {

bool is_cont(unsigned char b) { return (b & 0xC0) == 0x80; }

// Length of the valid UTF-8 character at p[0] (p[0] >= 0x80, `left` bytes
// available), or 0: no overlongs, surrogates or values above U+10FFFF.
std::size_t non_ascii_length(const unsigned char* p, std::size_t left) {
  const unsigned char b = p[0];
  if (b >= 0xC2 && b <= 0xDF) return left >= 2 && is_cont(p[1]) ? 2 : 0;
  if (b >= 0xE0 && b <= 0xEF) {
    if (left < 3 || !is_cont(p[1]) || !is_cont(p[2])) return 0;
    if (b == 0xE0 && p[1] < 0xA0) return 0;  // overlong
    if (b == 0xED && p[1] >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    if (left < 4 || !is_cont(p[1]) || !is_cont(p[2]) || !is_cont(p[3])) return 0;
    if (b == 0xF0 && p[1] < 0x90) return 0;  // overlong
    if (b == 0xF4 && p[1] >= 0x90) return 0;  // above U+10FFFF
    return 4;
  }
  return 0;
}

}  // namespace

std::size_t first_invalid_utf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    // Calendar text is mostly ASCII: pass it 8 bytes at a time, and jump
    // straight to the first other byte of a word.
    if (i + 8 <= n) {
      std::uint64_t w;
      std::memcpy(&w, p + i, 8);
      const std::uint64_t high = w & 0x8080808080808080ULL;
      if (high == 0) {
        i += 8;
        continue;
      }
      if constexpr (std::endian::native == std::endian::little) i += std::countr_zero(high) / 8;
    }
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    const std::size_t len = non_ascii_length(p + i, n - i);
    if (len == 0) return i;
    i += len;
  }
  return std::string_view::npos;
}

int line_number_at(std::string_view text, std::size_t offset) {
  int line = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
      ++line;
  }
  return line;
}

namespace {

// Finds line ends. Each of the two searches runs again only once its last
// hit is passed, so LF, CR LF and CR-only files all stay linear.
class LineEnds {
 public:
  explicit LineEnds(std::string_view text)
      : text_(text), lf_(find_from(0, '\n')), cr_(find_from(0, '\r')) {}

  // The end of the physical line starting at `pos`, and where the next one
  // starts.
  void find(std::size_t pos, std::size_t& end, std::size_t& next) {
    if (lf_ < pos) lf_ = find_from(pos, '\n');
    if (cr_ < pos) cr_ = find_from(pos, '\r');
    if (lf_ < cr_) {
      end = lf_;
      next = end + 1;
    } else if (cr_ < text_.size()) {
      end = cr_;
      next = end + 1 < text_.size() && text_[end + 1] == '\n' ? end + 2 : end + 1;
    } else {
      end = next = text_.size();
    }
  }

 private:
  std::size_t find_from(std::size_t from, char c) const {
    if (from >= text_.size()) return text_.size();  // also keeps a null data() from memchr
    const void* hit = std::memchr(text_.data() + from, c, text_.size() - from);
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text_.data())
               : text_.size();
  }

  std::string_view text_;
  std::size_t lf_, cr_;  // next LF and CR at or after the last position asked
};

}  // namespace

LogicalLines read_logical_lines(std::string_view text) {
  LogicalLines out;
  LineEnds ends(text);
  std::string* joining = nullptr;  // the folded line being put together
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end, next;
    ends.find(pos, end, next);
    const std::string_view line = text.substr(pos, end - pos);
    pos = next;
    ++out.physical;
    if (line.empty()) continue;  // a blank line neither ends nor breaks a folded line
    if ((line[0] == ' ' || line[0] == '\t') && !out.lines.empty()) {
      LogicalLine& last = out.lines.back();
      if (!joining) joining = &out.joined.emplace_back(last.text);
      joining->append(line.substr(1));
      last.text = *joining;
      continue;
    }
    joining = nullptr;
    out.lines.push_back({line, out.physical});
  }
  return out;
}

}  // namespace ical
