#pragma once
// Plain words for the kind of a file that is not a regular file, for the
// messages that refuse it.
#include <sys/types.h>

#include <string>

namespace mobrin {

// "a FIFO", "a folder", "a character device"... for the type bits of `mode`.
std::string file_type_name(mode_t mode);

}  // namespace mobrin
