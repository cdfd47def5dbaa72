#pragma once
// Room made in the heap before a large load, backed by huge pages where the
// system offers them: the load of a big calendar makes millions of small
// objects, and on a virtual machine each first touch of a 4 KB page costs
// more than the work done in it.
#include <cstddef>

namespace mobrin {

// Lets the heap grow by about `bytes` at once in memory the kernel may back
// with 2 MB pages, and makes every thread allocate from that heap. Memory is
// still only taken as it is used; for the rest of the run the heap keeps that
// much free room at its top instead of giving it back. Does nothing where
// the C library or the kernel offers no such thing, and after the first call.
void make_heap_room(std::size_t bytes);

}  // namespace mobrin
