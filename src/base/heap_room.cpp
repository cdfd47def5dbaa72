#include "base/heap_room.h"

#if defined(__GLIBC__) && defined(__linux__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#endif

namespace mobrin {

void make_heap_room(std::size_t bytes) {
#if defined(__GLIBC__) && defined(__linux__) && defined(MADV_HUGEPAGE)
  static bool made = false;
  if (made || bytes == 0) return;
  made = true;
  constexpr std::uintptr_t HUGE_PAGE = 2u << 20;
  // The next growth of the heap takes `bytes` more than it needs, and a
  // trim keeps that much, so the region stays the heap's top while the
  // load fills it.
  if (mallopt(M_TOP_PAD, static_cast<int>(bytes)) != 1) return;
  // Threads (the occurrence index made beside the window) share that heap
  // rather than each growing one of their own a small page at a time.
  mallopt(M_ARENA_MAX, 1);
  // Small blocks until the heap grows (its top may hold some room yet).
  const void* const before = sbrk(0);
  void* probes[8] = {};
  for (void*& p : probes) {
    p = std::malloc(64 * 1024);
    if (sbrk(0) != before) break;
  }
  for (void* p : probes) std::free(p);
  if (sbrk(0) == before) return;
  const auto top = reinterpret_cast<std::uintptr_t>(sbrk(0));
  const std::uintptr_t from = (top > bytes ? top - bytes : 0);
  const std::uintptr_t first = (from + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1), last = top & ~(HUGE_PAGE - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)bytes;
#endif
}

}  // namespace mobrin
