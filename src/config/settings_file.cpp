/*
 * Reads the settings file into a Value and reports what it refuses as a SettingsError with the
 * place in the file. load_settings opens and reads the file within a size bound and passes the
 * text to parse_settings. There the text is checked as UTF-8, then walked once as parser events by
 * ExpansionCheck, and only then loaded and converted by Converter. That order matters, because
 * Converter writes out every alias in full and relies on the earlier pass to bound the result.
 */
#include "config/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "base/file_type.h"
#include "base/utf8.h"

namespace mobrin {
namespace {

// Deeper nesting than any settings file needs; also stops an alias that
// refers to its own anchor from recursing without end.
constexpr int MAX_DEPTH = 64;

// The plain scalars YAML's core schema reads as truth values and numbers.
// Scanned by hand: a backtracking pattern matcher recurses once per
// character and overflowed the stack on a value of 50,000 digits.
bool is_truth_word(std::string_view s) {
  // Other spellings, such as "yes" or "tRUE", stay text.
  for (std::string_view w : {"true", "True", "TRUE", "false", "False", "FALSE"})
    if (s == w) return true;
  return false;
}

// Counts the digits starting at i; 0 when i is at the end.
std::size_t digits_from(std::string_view s, std::size_t i) {
  std::size_t n = 0;
  while (i + n < s.size() && s[i + n] >= '0' && s[i + n] <= '9') ++n;
  return n;
}

std::size_t sign_length(std::string_view s) {
  return !s.empty() && (s[0] == '-' || s[0] == '+') ? 1 : 0;
}

// [-+]?[0-9]+
bool is_whole_number(std::string_view s) {
  const std::size_t i = sign_length(s);
  // The first test refuses an empty text and a bare sign, where the comparison would be 0 == 0.
  return i < s.size() && digits_from(s, i) == s.size() - i;
}

// [-+]?(.[0-9]+|[0-9]+(.[0-9]*)?)([eE][-+]?[0-9]+)?, [-+]?.inf and .nan
// in their three spellings.
bool is_decimal(std::string_view s) {
  for (std::string_view w : {".nan", ".NaN", ".NAN"})
    if (s == w) return true;
  std::size_t i = sign_length(s);
  for (std::string_view w : {".inf", ".Inf", ".INF"})
    if (s.substr(i) == w) return true;
  const std::size_t before = digits_from(s, i);
  i += before;
  std::size_t after = 0;
  if (i < s.size() && s[i] == '.') {
    after = digits_from(s, i + 1);
    i += 1 + after;
  } else if (before == 0) {
    return false;
  }
  // Refuses a point with no digit on either side, as in "." or "-.e5".
  if (before == 0 && after == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    i += 1 + sign_length(s.substr(i + 1));
    const std::size_t exponent = digits_from(s, i);
    // An "e" without digits, as in "1e" or "2e+", makes the whole scalar text.
    if (exponent == 0) return false;
    i += exponent;
  }
  // Anything left over means text: "1.2.3" stops at offset 3 of 5, so a version number is not read
  // as a decimal.
  return i == s.size();
}

// yaml-cpp counts from 0 and people from 1; 0 stands for an unknown place, which report() leaves
// out.
int line_of(const YAML::Mark& m) { return m.is_null() ? 0 : m.line + 1; }
int column_of(const YAML::Mark& m) { return m.is_null() ? 0 : m.column + 1; }

// Builds Values from loaded YAML nodes, recursing through convert and mapping, and throws at the
// node that cannot be represented. It keeps a reference to the file name, so that string must
// outlive it.
class Converter {
 public:
  explicit Converter(const std::string& file) : file_(file) {}

  Value convert(const YAML::Node& node, int depth) {
    // The root mapping has depth 0, so a value 64 levels below it is accepted and one at 65 is
    // refused.
    if (depth > MAX_DEPTH) fail(node, "SettingsError", "values are nested too deeply");
    switch (node.Type()) {
      case YAML::NodeType::Null:
      // A name with nothing after its colon becomes an empty Value, not empty text.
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
    std::unordered_map<std::string, std::size_t> index;
    for (const auto& kv : node) {
      // Lists, mappings and null are refused as names, since a Mapping's keys are strings.
      if (!kv.first.IsScalar())
        fail(kv.first, "SettingsError", "a setting name must be a plain name");
      std::string key = kv.first.Scalar();
      Value v = convert(kv.second, depth + 1);
      // A name given twice: the later value holds, as when reading top down.
      // Looked up by hash, so a mapping of many names is not quadratic.
      const auto [at, added] = index.emplace(key, map.size());
      // The index holds positions rather than pointers, because map moves its pairs as it grows. A
      // repeated name keeps its first position: a: 1, b: 2, a: 3 gives a = 3, then b = 2. The key
      // may be moved from here because emplace has stored its own copy.
      if (added) map.emplace_back(std::move(key), std::move(v));
      else map[at->second].second = std::move(v);
    }
    return Value(std::move(map));
  }

  [[noreturn]] void fail(const YAML::Node& node, const char* kind, const std::string& message) {
    throw SettingsError(kind, message, file_, line_of(node.Mark()), column_of(node.Mark()));
  }

 private:
  // Decides the type of a scalar from its spelling, trying truth words, whole numbers and decimals
  // in turn. Whole numbers must come before decimals, because is_decimal accepts "42" too and
  // would turn it into a double.
  Value scalar(const YAML::Node& node) {
    const std::string& s = node.Scalar();
    const std::string& tag = node.Tag();
    // "!" marks a quoted scalar: always text.
    if (tag == "!" || tag == "tag:yaml.org,2002:str") return Value(s);
    if (is_truth_word(s)) return Value(s[0] == 't' || s[0] == 'T');
    if (is_whole_number(s)) {
      std::int64_t n = 0;
      // std::from_chars accepts a leading minus but no plus, so a plus is skipped.
      const char* b = s.data() + (s[0] == '+' ? 1 : 0);
      // A number beyond 64 bits, such as 9223372036854775808, is an error here rather than a
      // rounded double.
      const auto [end, ec] = std::from_chars(b, s.data() + s.size(), n);
      if (ec != std::errc() || end != s.data() + s.size())
        fail(node, "SettingsError", "whole number out of range: " + shortened(s));
      return Value(n);
    }
    if (is_decimal(s)) {
      const bool negative = s[0] == '-';
      const std::string_view body = (s[0] == '-' || s[0] == '+') ? std::string_view(s).substr(1)
                                                                  : std::string_view(s);
      // is_decimal has already limited the spellings, so the letter after the point is enough to
      // tell .inf and .nan from digits; | 0x20 folds its case.
      if (body.size() == 4 && body[0] == '.' && (body[1] | 0x20) == 'i')
        return Value(negative ? -std::numeric_limits<double>::infinity()
                              : std::numeric_limits<double>::infinity());
      if (body.size() == 4 && body[0] == '.' && (body[1] | 0x20) == 'n')
        return Value(std::numeric_limits<double>::quiet_NaN());
      double d = 0;
      // The sign was taken off above and is put back on return. A value outside the range of a
      // double, such as 1e999, is refused rather than read as infinity.
      const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), d);
      if (ec != std::errc() || end != body.data() + body.size())
        fail(node, "SettingsError", "decimal number out of range: " + shortened(s));
      return Value(negative ? -d : d);
    }
    return Value(s);
  }

  const std::string& file_;
};

// Aliases let a few lines stand for an exponentially large value (nine
// levels of nine-fold aliases are 387 million values). The parser's events
// give each anchored value's expanded size without expanding anything, so
// such a file is refused before the settings are built.
constexpr std::uint64_t MAX_EXPANDED_VALUES = 1'000'000;
// Counts the text of scalars, names included; an alias adds the text it stands for again.
constexpr std::uint64_t MAX_EXPANDED_BYTES = 64ull << 20;

// Adds up how large the document would be with its aliases written out, using parser events in
// document order. open_ is the stack of lists and mappings begun but not ended, and finished_
// gives the expanded size of each completed anchored value. An anchored list of nine scalars
// counts 10 values, itself included; a list of nine aliases to it counts 1 + 9 * 10 = 91, found
// without visiting the scalars again.
class ExpansionCheck : public YAML::EventHandler {
 public:
  explicit ExpansionCheck(const std::string& file) : file_(file) {}

  void OnDocumentStart(const YAML::Mark&) override {}
  void OnDocumentEnd() override {}
  void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    add(mark, anchor, {1, 0});
  }
  void OnScalar(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                const std::string& value) override {
    add(mark, anchor, {1, value.size()});
  }
  void OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    const auto it = finished_.find(anchor);
    if (it == finished_.end()) {
      // An anchor not finished yet is one whose value holds this alias:
      // named at that value.
      for (const Open& o : open_)
        if (o.anchor == anchor) fail(o.mark, "a value holds an alias of itself");
      fail(mark, "an alias refers to no value");
    }
    // The alias costs the full size of its value. Anchor 0 means none, as an alias has no anchor
    // of its own.
    add(mark, 0, it->second);
  }
  void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                       YAML::EmitterStyle::value) override {
    open(mark, anchor);
  }
  void OnSequenceEnd() override { close(); }
  void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                  YAML::EmitterStyle::value) override {
    open(mark, anchor);
  }
  void OnMapEnd() override { close(); }

 private:
  struct Size {
    std::uint64_t values = 0, bytes = 0;
  };
  // A list or mapping still being read; its mark is kept so that an alias inside it can be
  // reported at its start.
  struct Open {
    YAML::Mark mark;
    YAML::anchor_t anchor;
    Size size;
  };

  // A finished value of `size`: counted in the whole document, where the
  // bounds are checked, and in the innermost open value. Every count stays
  // within the bounds, so none overflows.
  void add(const YAML::Mark& mark, YAML::anchor_t anchor, Size size) {
    count_whole(mark, size);
    finish(anchor, size);
  }
  void count_whole(const YAML::Mark& mark, Size size) {
    // Both addends are within the bounds at this point, so the sum is tested long before 64 bits
    // could overflow.
    whole_.values += size.values;
    whole_.bytes += size.bytes;
    if (whole_.values > MAX_EXPANDED_VALUES || whole_.bytes > MAX_EXPANDED_BYTES)
      fail(mark, "with its aliases expanded the file would hold more than 1,000,000 values or "
                 "64 MB of text");
  }
  void finish(YAML::anchor_t anchor, Size size) {
    // Recorded only once the value is complete, which is how OnAlias can tell that an alias lies
    // inside its own value.
    if (anchor) finished_[anchor] = size;
    if (!open_.empty()) {
      open_.back().size.values += size.values;
      open_.back().size.bytes += size.bytes;
    }
  }
  void open(const YAML::Mark& mark, YAML::anchor_t anchor) {
    // The container itself counts as one value and is charged at its start, so a flood of empty
    // lists meets the bound too.
    count_whole(mark, {1, 0});
    open_.push_back({mark, anchor, {1, 0}});
  }
  void close() {
    if (open_.empty()) return;
    const Open done = open_.back();
    open_.pop_back();
    // Passes the size on to the enclosing value only; the whole document has already counted the
    // container and its items, and count_whole here would count them twice.
    finish(done.anchor, done.size);
  }
  [[noreturn]] void fail(const YAML::Mark& mark, const std::string& message) {
    throw SettingsError("SettingsError", message, file_, line_of(mark), column_of(mark));
  }

  const std::string& file_;
  Size whole_;
  std::vector<Open> open_;
  std::unordered_map<YAML::anchor_t, Size> finished_;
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

// A settings file is a few kilobytes; this bound only stops a mistaken file.
constexpr off_t MAX_SETTINGS_BYTES = 16 << 20;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

// The base class is initialised first, so what() is put together from kind and message before they
// are moved into the members.
SettingsError::SettingsError(std::string kind, std::string message, std::string file, int line,
                             int column)
    : std::runtime_error(kind + ": " + message),
      kind_(std::move(kind)),
      message_(std::move(message)),
      file_(std::move(file)),
      line_(line),
      column_(column) {}

// Gives the place on one line and the failure on the next; a line or column of 0 is left out.
std::string SettingsError::report() const {
  std::string where = "File \"" + file_ + "\"";
  if (line_ > 0) where += ", line " + std::to_string(line_);
  if (column_ > 0) where += ", column " + std::to_string(column_);
  return where + "\n" + kind_ + ": " + message_;
}

Value parse_settings(std::string_view text, const std::string& file) {
  // Checked before YAML sees the text, so that the message can name the exact line and column of
  // the bad byte.
  const std::size_t bad = utf8_first_invalid(text);
  if (bad != std::string_view::npos) {
    const auto [line, column] = position_of(text, bad);
    throw SettingsError("UnicodeDecodeError", "the file is not valid UTF-8 text", file, line,
                        column);
  }
  YAML::Node root;
  try {
    std::istringstream in{std::string(text)};
    YAML::Parser parser(in);
    // A SettingsError thrown by the check is no YAML::Exception, so it passes the handler below
    // with its own message and place.
    ExpansionCheck check(file);
    parser.HandleNextDocument(check);
    root = YAML::Load(std::string(text));
  } catch (const YAML::Exception& e) {
    throw SettingsError("YAMLSyntaxError", e.msg, file, line_of(e.mark), column_of(e.mark));
  }
  Converter converter(file);
  // An empty file loads as null, so it is refused here as well.
  if (!root.IsMap())
    converter.fail(root, "SettingsError",
                   "the file must hold settings as names with values (\"name: value\" lines)");
  // Reading nodes can raise YAML exceptions too, so they are translated in the same way as those
  // from parsing.
  try {
    return converter.mapping(root, 0);
  } catch (const YAML::Exception& e) {
    throw SettingsError("YAMLSyntaxError", e.msg, file, line_of(e.mark), column_of(e.mark));
  }
}

Value load_settings(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / SETTINGS_FILE_NAME;
  const std::string name = path.string();
  // Not blocking: a FIFO in the file's place would wait for a writer forever.
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // Saved at once, because building the strings below may change errno.
    const int err = errno;
    throw SettingsError(err == ENOENT ? "FileNotFoundError" : "OSError", std::strerror(err), name);
  }
  // From here f owns the descriptor, and every throw below closes it. When fdopen fails there is
  // no owner, so that branch closes fd itself.
  std::unique_ptr<std::FILE, FileCloser> f(::fdopen(fd, "rb"));
  if (!f) {
    const int err = errno;
    ::close(fd);
    throw SettingsError("OSError", std::strerror(err), name);
  }
  struct stat st;
  // Asks about the open descriptor, not the path, so the file examined is the one that is read
  // even if the path is replaced meanwhile.
  if (::fstat(fd, &st) != 0) throw SettingsError("OSError", std::strerror(errno), name);
  if (!S_ISREG(st.st_mode))
    throw SettingsError("OSError", "not a plain file but " + file_type_name(st.st_mode), name);
  if (st.st_size > MAX_SETTINGS_BYTES)
    throw SettingsError("OSError", "the file is larger than 16 MB", name);
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::string text;
  char buf[8192];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) {
    text.append(buf, n);
    // Checked again while reading, since the file may have grown after its size was taken.
    if (text.size() > static_cast<std::size_t>(MAX_SETTINGS_BYTES))
      throw SettingsError("OSError", "the file is larger than 16 MB", name);
  }
  // fread returns 0 both at the end and on an error; without this test a failed read would pass
  // for a shorter file.
  if (std::ferror(f.get())) throw SettingsError("OSError", std::strerror(errno), name);
  return parse_settings(text, name);
}

}  // namespace mobrin
