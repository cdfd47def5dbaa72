#pragma once
// Reading the settings file mobrin_configs.yaml into a Value mapping. YAML
// typing: ~/null/nothing -> empty; true/false -> truth value; plain integer
// -> whole number; plain decimal -> decimal; any quoted scalar and any other
// plain scalar -> text; sequences -> Sequence; mappings keep file order.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/value.h"

namespace mobrin {

inline constexpr const char* SETTINGS_FILE_NAME = "mobrin_configs.yaml";

// Why the settings could not be loaded: a kind ("FileNotFoundError",
// "YAMLSyntaxError", ...), a message and where in which file. line and
// column are 1-based; 0 when the failure has no position.
class SettingsError : public std::runtime_error {
 public:
  SettingsError(std::string kind, std::string message, std::string file, int line = 0,
                int column = 0);
  const std::string& kind() const { return kind_; }
  const std::string& message() const { return message_; }
  const std::string& file() const { return file_; }
  int line() const { return line_; }
  int column() const { return column_; }
  // Where it occurred, then "kind: message" on the last line.
  std::string report() const;

 private:
  std::string kind_, message_, file_;
  int line_, column_;
};

// Parses settings text; `file` names it in errors. The top level must be a
// mapping. Throws SettingsError.
Value parse_settings(std::string_view text, const std::string& file = SETTINGS_FILE_NAME);

// Loads folder/mobrin_configs.yaml. Throws SettingsError when the file is
// missing, unreadable or holds an error.
Value load_settings(const std::filesystem::path& folder);

}  // namespace mobrin
