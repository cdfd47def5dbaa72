/*
 * Holds one process-wide list of notices and a change count behind a single mutex. The functions
 * that use the list take the lock for themselves, and view_notices() returns a copy, so a caller
 * can walk it while other threads add to it. one_line_summary() only shapes text and needs no
 * lock.
 */
#include "store/view_notices.h"

#include <algorithm>
#include <mutex>

#include "base/trace.h"

namespace mobrin {
namespace {

struct Notices {
  std::mutex lock;
  std::vector<ViewNotice> kept;
  std::uint64_t generation = 0;
};

Notices& notices() {
  static Notices n;
  return n;
}

}  // namespace

void note_view_problem(const std::string& calendar, const std::string& what, bool say_on_console) {
  Notices& n = notices();
  {
    const std::lock_guard<std::mutex> hold(n.lock);
    const bool known = std::any_of(n.kept.begin(), n.kept.end(), [&](const ViewNotice& v) {
      return v.calendar == calendar && v.what == what;
    });
    if (known) return;
    n.kept.push_back({calendar, what});
    ++n.generation;
  }
  // Written after the lock is released, so output does not hold up other threads.
  if (say_on_console) console_err("Warning: " + calendar + ": " + what);
}

std::string one_line_summary(std::string_view summary) {
  std::string out;
  bool blank = false;
  for (char c : summary) {
    const bool is_blank = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    if (is_blank) {
      // Leading blanks leave this false, and trailing ones add nothing because a space is written
      // only before a further character.
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  if (out.size() <= 60) return out;
  // Sizes are in bytes: 57 and three dots make 60, less when the cut backs up to the start of a
  // UTF-8 character.
  std::size_t cut = 57;
  while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
  return out.substr(0, cut) + "...";
}

std::vector<ViewNotice> view_notices() {
  Notices& n = notices();
  const std::lock_guard<std::mutex> hold(n.lock);
  return n.kept;
}

std::uint64_t view_notices_generation() {
  Notices& n = notices();
  const std::lock_guard<std::mutex> hold(n.lock);
  return n.generation;
}

void forget_view_notices(const std::string& calendar) {
  Notices& n = notices();
  const std::lock_guard<std::mutex> hold(n.lock);
  const auto gone = std::remove_if(n.kept.begin(), n.kept.end(), [&](const ViewNotice& v) { return v.calendar == calendar; });
  if (gone == n.kept.end()) return;
  n.kept.erase(gone, n.kept.end());
  // Moves only when a notice was removed, so an unchanged list keeps its number.
  ++n.generation;
}

}  // namespace mobrin
