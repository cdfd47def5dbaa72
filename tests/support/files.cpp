/*
 * Reads and writes whole files through binary streams and throws an error naming the path when a
 * stream fails.
 */
#include "support/files.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {

std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream out;
  // An empty file sets out's failbit here, yet str() still returns an empty string.
  out << in.rdbuf();
  return out.str();
}

void spit(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace testsupport
