#include "config/settings_file.h"

#include <yaml-cpp/yaml.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <regex>

#include "base/utf8.h"

namespace mobrin {
namespace {

// Deeper nesting than any settings file needs; also stops an alias that
// refers to its own anchor from recursing without end.
constexpr int MAX_DEPTH = 64;

int line_of(const YAML::Mark& m) { return m.is_null() ? 0 : m.line + 1; }
int column_of(const YAML::Mark& m) { return m.is_null() ? 0 : m.column + 1; }

class Converter {
 public:
  explicit Converter(const std::string& file) : file_(file) {}

  Value convert(const YAML::Node& node, int depth) {
    if (depth > MAX_DEPTH) fail(node, "SettingsError", "values are nested too deeply");
    switch (node.Type()) {
      case YAML::NodeType::Null:
      case YAML::NodeType::Undefined:
        return Value();
      case YAML::NodeType::Scalar:
        return scalar(node);
      case YAML::NodeType::Sequence: {
        Value::Sequence seq;
        for (const auto& item : node) seq.push_back(convert(item, depth + 1));
        return Value(std::move(seq));
      }
      case YAML::NodeType::Map:
        return mapping(node, depth);
    }
    return Value();
  }

  Value mapping(const YAML::Node& node, int depth) {
    Value::Mapping map;
    for (const auto& kv : node) {
      if (!kv.first.IsScalar())
        fail(kv.first, "SettingsError", "a setting name must be a plain name");
      std::string key = kv.first.Scalar();
      Value v = convert(kv.second, depth + 1);
      // A name given twice: the later value holds, as when reading top down.
      bool replaced = false;
      for (auto& [k, old] : map)
        if (k == key) {
          old = v;
          replaced = true;
        }
      if (!replaced) map.emplace_back(std::move(key), std::move(v));
    }
    return Value(std::move(map));
  }

  [[noreturn]] void fail(const YAML::Node& node, const char* kind, const std::string& message) {
    throw SettingsError(kind, message, file_, line_of(node.Mark()), column_of(node.Mark()));
  }

 private:
  Value scalar(const YAML::Node& node) {
    const std::string& s = node.Scalar();
    const std::string& tag = node.Tag();
    // "!" marks a quoted scalar: always text.
    if (tag == "!" || tag == "tag:yaml.org,2002:str") return Value(s);
    static const std::regex bools("true|True|TRUE|false|False|FALSE");
    static const std::regex ints("[-+]?[0-9]+");
    static const std::regex decimals(
        "[-+]?(\\.[0-9]+|[0-9]+(\\.[0-9]*)?)([eE][-+]?[0-9]+)?|[-+]?\\.(inf|Inf|INF)|"
        "\\.(nan|NaN|NAN)");
    if (std::regex_match(s, bools)) return Value(s[0] == 't' || s[0] == 'T');
    if (std::regex_match(s, ints)) {
      std::int64_t n = 0;
      const char* b = s.data() + (s[0] == '+' ? 1 : 0);
      const auto [end, ec] = std::from_chars(b, s.data() + s.size(), n);
      if (ec != std::errc() || end != s.data() + s.size())
        fail(node, "SettingsError", "whole number out of range: " + s);
      return Value(n);
    }
    if (std::regex_match(s, decimals)) {
      const bool negative = s[0] == '-';
      const std::string body = (s[0] == '-' || s[0] == '+') ? s.substr(1) : s;
      if (body.size() == 4 && body[0] == '.' && (body[1] | 0x20) == 'i')
        return Value(negative ? -std::numeric_limits<double>::infinity()
                              : std::numeric_limits<double>::infinity());
      if (body.size() == 4 && body[0] == '.' && (body[1] | 0x20) == 'n')
        return Value(std::numeric_limits<double>::quiet_NaN());
      double d = 0;
      const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), d);
      if (ec != std::errc() || end != body.data() + body.size())
        fail(node, "SettingsError", "decimal number out of range: " + s);
      return Value(negative ? -d : d);
    }
    return Value(s);
  }

  const std::string& file_;
};

// 1-based line and column (in bytes) of offset `at` in `text`.
std::pair<int, int> position_of(std::string_view text, std::size_t at) {
  int line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < at; ++i)
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  return {line, static_cast<int>(at - line_start) + 1};
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

SettingsError::SettingsError(std::string kind, std::string message, std::string file, int line,
                             int column)
    : std::runtime_error(kind + ": " + message),
      kind_(std::move(kind)),
      message_(std::move(message)),
      file_(std::move(file)),
      line_(line),
      column_(column) {}

std::string SettingsError::report() const {
  std::string where = "File \"" + file_ + "\"";
  if (line_ > 0) where += ", line " + std::to_string(line_);
  if (column_ > 0) where += ", column " + std::to_string(column_);
  return where + "\n" + kind_ + ": " + message_;
}

Value parse_settings(std::string_view text, const std::string& file) {
  const std::size_t bad = utf8_first_invalid(text);
  if (bad != std::string_view::npos) {
    const auto [line, column] = position_of(text, bad);
    throw SettingsError("UnicodeDecodeError", "the file is not valid UTF-8 text", file, line,
                        column);
  }
  YAML::Node root;
  try {
    root = YAML::Load(std::string(text));
  } catch (const YAML::Exception& e) {
    throw SettingsError("YAMLSyntaxError", e.msg, file, line_of(e.mark), column_of(e.mark));
  }
  Converter converter(file);
  if (!root.IsMap())
    converter.fail(root, "SettingsError",
                   "the file must hold settings as names with values (\"name: value\" lines)");
  try {
    return converter.mapping(root, 0);
  } catch (const YAML::Exception& e) {
    throw SettingsError("YAMLSyntaxError", e.msg, file, line_of(e.mark), column_of(e.mark));
  }
}

Value load_settings(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / SETTINGS_FILE_NAME;
  const std::string name = path.string();
  errno = 0;
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(name.c_str(), "rb"));
  if (!f) {
    const int err = errno;
    throw SettingsError(err == ENOENT ? "FileNotFoundError" : "OSError", std::strerror(err), name);
  }
  std::string text;
  char buf[8192];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) text.append(buf, n);
  if (std::ferror(f.get())) throw SettingsError("OSError", std::strerror(errno), name);
  return parse_settings(text, name);
}

}  // namespace mobrin
