#pragma once
// Whole-file reads and writes for tests (bytes, no line-end conversion).
#include <filesystem>
#include <string>
#include <string_view>

namespace testsupport {

// The file's bytes; throws std::runtime_error when it cannot be read.
std::string slurp(const std::filesystem::path& path);
// Replaces the file's content; throws std::runtime_error when it cannot.
void spit(const std::filesystem::path& path, std::string_view bytes);

}  // namespace testsupport
