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

void note_view_problem(const std::string& calendar, const std::string& what) {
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
  console_err("Warning: " + calendar + ": " + what);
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
  ++n.generation;
}

}  // namespace mobrin
