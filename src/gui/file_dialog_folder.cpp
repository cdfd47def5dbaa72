/*
 * Holds one folder in memory for the whole run: each pick replaces it, and each request checks on
 * disk that it still exists.
 */
#include "gui/file_dialog_folder.h"

#include <cstdlib>
#include <filesystem>

namespace mobrin {
namespace {

std::string& last_folder() {
  static std::string folder;
  return folder;
}

bool is_folder(const std::string& path) {
  std::error_code ec;
  // The error_code overload reports a path that cannot be examined instead of throwing.
  return !path.empty() && std::filesystem::is_directory(path, ec);
}

}  // namespace

std::string file_dialog_start_folder() {
  if (is_folder(last_folder())) return last_folder();
  const char* home = std::getenv("HOME");
  if (home && is_folder(home)) return home;
  return {};
}

void remember_file_dialog_pick(const std::string& picked) {
  last_folder() = std::filesystem::path(picked).parent_path().string();
}

}  // namespace mobrin
