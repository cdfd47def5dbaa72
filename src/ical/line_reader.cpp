#include "ical/line_reader.h"

#include <cstdint>
#include <cstring>

#include "base/utf8.h"

namespace ical {

std::size_t first_invalid_utf8(std::string_view s) {
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    // Calendar text is mostly ASCII: skip it eight bytes at a time.
    if (i + 8 <= n) {
      std::uint64_t word;
      std::memcpy(&word, s.data() + i, 8);
      if ((word & 0x8080808080808080ULL) == 0) {
        i += 8;
        continue;
      }
    }
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    std::uint32_t cp;
    const std::size_t len = mobrin::utf8_decode(s, i, cp);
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

LineReader::LineReader(std::string_view text) : text_(text) {
  next_lf_ = text_.find('\n');
  if (next_lf_ == std::string_view::npos) next_lf_ = text_.size();
  next_cr_ = text_.find('\r');
  if (next_cr_ == std::string_view::npos) next_cr_ = text_.size();
}

bool LineReader::read_physical(std::string_view& out) {
  if (pos_ >= text_.size()) return false;
  // Each end is searched again only once passed, so CR-only files stay linear.
  if (next_lf_ < pos_) {
    next_lf_ = text_.find('\n', pos_);
    if (next_lf_ == std::string_view::npos) next_lf_ = text_.size();
  }
  if (next_cr_ < pos_) {
    next_cr_ = text_.find('\r', pos_);
    if (next_cr_ == std::string_view::npos) next_cr_ = text_.size();
  }
  const std::size_t end = next_lf_ < next_cr_ ? next_lf_ : next_cr_;
  out = text_.substr(pos_, end - pos_);
  ++physical_;
  if (end >= text_.size())
    pos_ = text_.size();
  else if (text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n')
    pos_ = end + 2;
  else
    pos_ = end + 1;
  return true;
}

bool LineReader::next() {
  std::string_view first;
  if (has_pending_) {
    first = pending_;
    number_ = pending_number_;
    has_pending_ = false;
  } else {
    do {
      if (!read_physical(first)) return false;
    } while (first.empty());
    number_ = physical_;
  }
  bool joined = false;
  std::string_view more;
  while (read_physical(more)) {
    if (more.empty()) continue;  // a blank line neither ends nor breaks a folded line
    if (more[0] != ' ' && more[0] != '\t') {
      pending_ = more;
      pending_number_ = physical_;
      has_pending_ = true;
      break;
    }
    if (!joined) {
      joined_.assign(first);
      joined = true;
    }
    joined_.append(more.substr(1));
  }
  line_ = joined ? std::string_view(joined_) : first;
  return true;
}

}  // namespace ical
