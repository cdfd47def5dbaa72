/*
 * Matches the type bits of the mode and ignores permissions: octal 0100644 gives "a plain file".
 */
#include "base/file_type.h"

#include <sys/stat.h>

namespace mobrin {

std::string file_type_name(mode_t mode) {
  if (S_ISREG(mode)) return "a plain file";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  // Seen with a mode from lstat(); stat() follows the link.
  if (S_ISLNK(mode)) return "a symbolic link";
  return "a file of unknown type";
}

}  // namespace mobrin
