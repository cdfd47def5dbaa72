// Loading the settings file: the YAML typing table, file order, and errors
// that name where in the file they occurred.
#include "config/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "config/attribute_proxy.h"
#include "config/settings_startup.h"

namespace fs = std::filesystem;
using mobrin::SettingsError;
using mobrin::Value;

namespace {

// Parses one scalar as the value of x. The result is a copy, because the found pointer leads into
// v, which dies on return. A lost key comes back as the text "<missing>", so it shows up as a
// mismatch in the table instead of a null dereference.
Value one(const std::string& yaml_value) {
  const Value v = mobrin::parse_settings("x: " + yaml_value + "\n");
  const Value* x = v.find("x");
  return x ? *x : Value("<missing>");
}

// Quotes or !!str always give text here, so "800" in quotes stays a string. A plain scalar is a
// number only if it has a digit before any exponent and a digit within it: "1." and "-.5e-1"
// count, while ".", ".e5" and "1e+" stay text. Words such as yes, and forms such as 0x1F and
// 1_000, stay text too.
TEST(SettingsTyping, ScalarsFollowTheTable) {
  const std::vector<std::pair<std::string, Value>> cases = {
      {"", Value()},
      {"~", Value()},
      {"null", Value()},
      {"Null", Value()},
      {"true", Value(true)},
      {"false", Value(false)},
      {"True", Value(true)},
      {"12", Value(12)},
      {"-3", Value(-3)},
      {"+7", Value(7)},
      {"0", Value(0)},
      {"0.5", Value(0.5)},
      {"-1.25", Value(-1.25)},
      {"1e3", Value(1000.0)},
      {".5", Value(0.5)},
      {"\"800\"", Value("800")},
      {"'12'", Value("12")},
      {"\"true\"", Value("true")},
      {"'~'", Value("~")},
      {"\"\"", Value("")},
      {"''", Value("")},
      {"\"null\"", Value("null")},
      {"!!str 12", Value("12")},
      {"notacolor", Value("notacolor")},
      {"courier 7 normal", Value("courier 7 normal")},
      {"800x600", Value("800x600")},
      {"yes", Value("yes")},
      {"0x1F", Value("0x1F")},
      {"1.2.3", Value("1.2.3")},
      {"'#ff0000'", Value("#ff0000")},
      {"\"caf\\u00e9 \\u2713\"", Value("caf\xC3\xA9 \xE2\x9C\x93")},
      {"+6:00", Value("+6:00")},
      // Edges of the number forms, scanned by hand.
      {"1.", Value(1.0)},
      {"-.5e-1", Value(-0.05)},
      {"1.e2", Value(100.0)},
      {"1E+2", Value(100.0)},
      {".", Value(".")},
      {"+", Value("+")},
      {".e5", Value(".e5")},
      {"1e", Value("1e")},
      {"1e+", Value("1e+")},
      {"5x", Value("5x")},
      {"++5", Value("++5")},
      {"1_000", Value("1_000")},
      {"-.nan", Value("-.nan")},
      {".iNf", Value(".iNf")},
      {"tRUE", Value("tRUE")},
      {"truex", Value("truex")},
      {"-9223372036854775808", Value(std::int64_t{-9223372036854775807 - 1})},
  };
  for (const auto& [yaml, want] : cases)
    EXPECT_EQ(one(yaml), want) << "x: " << yaml << " gave " << mobrin::repr(one(yaml));
  // These stand outside the table because NaN is not equal even to itself, so it has to be asked
  // for with isnan. A sign is accepted before .inf but not before .nan: the table expects "-.nan"
  // to stay text.
  EXPECT_TRUE(std::isinf(one(".inf").as_double()));
  EXPECT_LT(one("-.Inf").as_double(), 0);
  EXPECT_TRUE(std::isinf(one("+.INF").as_double()));
  EXPECT_TRUE(std::isnan(one(".nan").as_double()));
}

// Block lists and flow lists must give the same kind of sequence, and a ~ inside a list becomes a
// null element, not the text "~".
TEST(SettingsTyping, SequencesAndMappingsNest) {
  const Value v = mobrin::parse_settings(
      "daysfont: [arial, 9, normal]\n"
      "minimumTkForEmojis:\n  - 8\n  - 6\n  - 10\n"
      "initwinsize: [0.5, 0.75]\n"
      "category_colors: {work: red, \"+blues\": [navy, white], _wheat: wheat}\n"
      "calendar_colors:\n"
      "  zeta.ics: '#102030'\n"
      "  alpha.ics: [\"dark red\", ~]\n");
  EXPECT_EQ(*v.find("daysfont"),
            Value(Value::Sequence{Value("arial"), Value(9), Value("normal")}));
  EXPECT_EQ(*v.find("minimumTkForEmojis"),
            Value(Value::Sequence{Value(8), Value(6), Value(10)}));
  EXPECT_EQ(*v.find("initwinsize"), Value(Value::Sequence{Value(0.5), Value(0.75)}));
  EXPECT_EQ(*v.find("category_colors"),
            Value(Value::Mapping{{"work", Value("red")},
                                 {"+blues", Value(Value::Sequence{Value("navy"), Value("white")})},
                                 {"_wheat", Value("wheat")}}));
  // File order is kept, not sorted.
  EXPECT_EQ(*v.find("calendar_colors"),
            Value(Value::Mapping{{"zeta.ics", Value("#102030")},
                                 {"alpha.ics", Value(Value::Sequence{Value("dark red"), Value()})}}));
  // The names are gathered into a plain list so that their order is checked by itself, however two
  // mappings compare.
  ASSERT_TRUE(v.is_mapping());
  std::vector<std::string> names;
  for (const auto& [k, _] : v.as_mapping()) names.push_back(k);
  EXPECT_EQ(names, (std::vector<std::string>{"daysfont", "minimumTkForEmojis", "initwinsize",
                                             "category_colors", "calendar_colors"}));
}

// The name is held once: a takes the later value 3 and is still listed ahead of b.
TEST(SettingsTyping, LaterDuplicateNameHolds) {
  const Value v = mobrin::parse_settings("a: 1\nb: 2\na: 3\n");
  EXPECT_EQ(v, Value(Value::Mapping{{"a", Value(3)}, {"b", Value(2)}}));
}

// A line of 0 means the case fixes no position, and the column is then ignored: a syntax error
// must still name some line, while the empty file is not asked for one.
struct ErrorCase {
  std::string text;
  std::string kind;
  int line, column;
};

TEST(SettingsErrors, NameLineAndColumn) {
  const std::vector<ErrorCase> cases = {
      {"a: 1\nb: [1, 2\nc: 3\n", "YAMLSyntaxError", 3, 2},
      {"a: 1\nb: \"open\nc: 3", "YAMLSyntaxError", 0, 0},  // position checked below
      {"a: 1\n  b: 2\n", "YAMLSyntaxError", 2, 4},
      {"a: 1\nb: {x: 1\n", "YAMLSyntaxError", 0, 0},
      {"- just\n- a list\n", "SettingsError", 1, 1},
      {"just text\n", "SettingsError", 1, 1},
      {"", "SettingsError", 0, 0},
      {"a: 1\n[x, y]: 2\n", "SettingsError", 2, 1},
      {"a: 1\nbig: 99999999999999999999\n", "SettingsError", 2, 6},
      {"a: 1\nb: caf\xE9\n", "UnicodeDecodeError", 2, 7},
      {"a: &x [*x]\n", "SettingsError", 1, 4},  // a list holding itself
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      // The text comes from memory; the path is passed so that the error can name a file.
      const Value v = mobrin::parse_settings(c.text, "/install/mobrin_configs.yaml");
      ADD_FAILURE() << "loaded: " << mobrin::repr(v);
    } catch (const SettingsError& e) {
      EXPECT_EQ(e.kind(), c.kind) << e.report();
      EXPECT_FALSE(e.message().empty());
      EXPECT_EQ(e.file(), "/install/mobrin_configs.yaml");
      if (c.line) {
        EXPECT_EQ(e.line(), c.line) << e.report();
        EXPECT_EQ(e.column(), c.column) << e.report();
      } else if (c.kind == "YAMLSyntaxError") {
        // An unclosed quote or brace may be noticed only further on, so any real line number will
        // do.
        EXPECT_GT(e.line(), 0) << e.report();
      }
    }
  }
}

TEST(SettingsErrors, ReportEndsWithKindAndMessage) {
  try {
    mobrin::parse_settings("a: 1\nb: [1, 2\nc: 3\n", "/install/mobrin_configs.yaml");
    FAIL() << "no error";
  } catch (const SettingsError& e) {
    const std::string report = e.report();
    // The first line of the report gives the place and the last the kind and message; whatever
    // stands between them is left open.
    EXPECT_EQ(report.substr(0, report.find('\n')),
              "File \"/install/mobrin_configs.yaml\", line 3, column 2");
    EXPECT_EQ(report.substr(report.rfind('\n') + 1), "YAMLSyntaxError: " + e.message());

    const std::string popup = mobrin::settings_failure_message(e);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(popup.rfind(
                  "Error while loading configs file.\n\nAn error in mobrin_configs is preventing "
                  "mobrin start.\n\nPlease correct this file's error or restore a backup copy.\n",
                  0),
              0u);
    EXPECT_NE(popup.find("\n\n" + report), std::string::npos) << popup;
    // The report must also close the popup, with nothing after it.
    EXPECT_EQ(popup.substr(popup.size() - report.size()), report);
  }
}

// Numbers of thousands of digits once overflowed the stack of the pattern
// matcher that classified scalars; in a popup they must not fill the screen.
TEST(SettingsErrors, HugeNumbersAreRefusedWithTheValueCut) {
  // Fifty thousand digits are far beyond both a 64-bit integer and a double, whose largest value
  // has 309 digits before the point. So adding ".5" or "e5" changes which message is expected, not
  // whether the value is refused.
  const std::string digits(50000, '7');
  const struct {
    std::string value;
    const char* message_start;
  } cases[] = {
      {digits, "whole number out of range: 777"},
      {"-" + digits, "whole number out of range: -777"},
      {digits + ".5", "decimal number out of range: 777"},
      {"1" + digits + "e5", "decimal number out of range: 1777"},
  };
  for (const auto& c : cases) {
    try {
      mobrin::parse_settings("a: 1\neventdialogtextheight: " + c.value + "\n");
      ADD_FAILURE() << "loaded " << c.value.substr(0, 20);
    } catch (const SettingsError& e) {
      EXPECT_EQ(e.line(), 2);
      EXPECT_EQ(e.message().rfind(c.message_start, 0), 0u) << e.message().substr(0, 80);
      // The value is quoted up to 200 characters, then "...".
      const std::size_t prefix = e.message().find(": ") + 2;
      // For the whole numbers the prefix is 27 characters, so the message is 27 + 200 + 3 = 230
      // long. A minus sign counts among the 200.
      EXPECT_EQ(e.message().size(), prefix + 200 + 3);
      EXPECT_EQ(e.message().substr(e.message().size() - 3), "...");
    }
  }
  // A long decimal that is in range is simply a number.
  const Value tiny = mobrin::parse_settings("x: 0." + digits + "\n");
  // Length alone is no reason to refuse: the digits beyond a double's precision are rounded away.
  EXPECT_NEAR(tiny.find("x")->as_double(), 0.7777, 1e-4);
}

// Each level of aliases multiplies the settings' size: nine levels of
// nine-fold aliases are 387 million values. Such a file is refused from the
// parser's events, before any value is built.
TEST(SettingsErrors, AliasBombsAreRefusedBeforeExpanding) {
  std::string bomb = "a: &a [x, x, x, x, x, x, x, x, x]\n";
  for (char level = 'b'; level <= 'i'; ++level) {
    const std::string prev(1, static_cast<char>(level - 1));
    bomb += std::string(1, level) + ": &" + level + " [*" + prev + ", *" + prev + ", *" + prev +
            ", *" + prev + ", *" + prev + ", *" + prev + ", *" + prev + ", *" + prev + ", *" +
            prev + "]\n";
  }
  const std::string big(1 << 20, 'y');  // 1 MB of text, named 70 times: 70 MB
  std::string text_bomb = "t: &t " + big + "\nu: [";
  for (int i = 0; i < 70; ++i) text_bomb += "*t, ";
  text_bomb += "*t]\n";
  const struct {
    std::string text;
    int line;
  } cases[] = {{bomb, 7}, {text_bomb, 2}};
  for (const auto& c : cases) {
    try {
      mobrin::parse_settings(c.text);
      ADD_FAILURE() << "loaded";
    } catch (const SettingsError& e) {
      EXPECT_EQ(e.kind(), "SettingsError");
      EXPECT_EQ(e.line(), c.line) << e.report();
      // Both limits share one message, so the same text is looked for in either case.
      EXPECT_NE(e.message().find("more than 1,000,000 values or 64 MB"), std::string::npos)
          << e.message();
    }
  }
  // Aliases used as meant, to share a value, load with every copy.
  const Value v = mobrin::parse_settings(
      "red: &red [white, '#8b0000']\ncategory_colors: {work: *red, home: *red}\n"
      "levels: &l [*red, *red]\nmore: [*l, *l, *l]\n");
  // The colour is quoted in the YAML because a # after a blank would otherwise start a comment.
  const Value pair(Value::Sequence{Value("white"), Value("#8b0000")});
  EXPECT_EQ(*v.find("category_colors")->find("home"), pair);
  EXPECT_EQ(v.find("more")->as_sequence().size(), 3u);
  // An alias to a list that itself holds aliases is expanded all the way down: the third copy of
  // levels still ends in the full pair.
  EXPECT_EQ(v.find("more")->as_sequence()[2].as_sequence()[1], pair);
}

// Gives each test a fresh folder of its own, since load_settings takes a folder and looks for
// mobrin_configs.yaml in it.
class SettingsFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the folder's final name over the X's, so this must be a writable array, and
    // dir_ is set only afterwards.
    char tmpl[] = "/tmp/mobrin-settings-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    // The owner's rights are added back first, as a folder without them could not be emptied.
    // remove_all deletes a symbolic link itself and not its target, so the link to /dev/zero goes
    // and the device stays.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before a test loads it.
  void write(const std::string& text) { std::ofstream(dir_ / "mobrin_configs.yaml") << text; }
  fs::path dir_;
};

TEST_F(SettingsFolder, LoadsTheFileInTheFolder) {
  write("icspath: Calendars\nmaxbackups: 4\n");
  EXPECT_EQ(mobrin::load_settings(dir_),
            Value(Value::Mapping{{"icspath", Value("Calendars")}, {"maxbackups", Value(4)}}));
}

// The cases use the same path one after another, so each has to leave the name free for the next.
TEST_F(SettingsFolder, MissingUnreadableAndDirectoryAreErrors) {
  try {
    mobrin::load_settings(dir_);
    FAIL() << "missing file loaded";
  } catch (const SettingsError& e) {
    // A missing file has a kind of its own; one that exists but cannot be opened is an OSError, as
    // checked further down.
    EXPECT_EQ(e.kind(), "FileNotFoundError");
    EXPECT_EQ(e.file(), (dir_ / "mobrin_configs.yaml").string());
    EXPECT_NE(e.report().find((dir_ / "mobrin_configs.yaml").string()), std::string::npos);
  }

  fs::create_directory(dir_ / "mobrin_configs.yaml");
  EXPECT_THROW(mobrin::load_settings(dir_), SettingsError);
  // With the directory still there, write could not create the file.
  fs::remove(dir_ / "mobrin_configs.yaml");

  if (geteuid() != 0) {  // root reads whatever the permission bits say
    write("a: 1\n");
    // Only the file loses its rights. Deleting it needs rights on the folder, so TearDown still
    // works.
    fs::permissions(dir_ / "mobrin_configs.yaml", fs::perms::none);
    try {
      mobrin::load_settings(dir_);
      FAIL() << "unreadable file loaded";
    } catch (const SettingsError& e) {
      EXPECT_EQ(e.kind(), "OSError");
    }
  }
}

// Only a plain file is read: a FIFO once blocked start-up in open(), and a
// device such as /dev/zero never ends.
TEST_F(SettingsFolder, FifoAndDeviceAreRefusedAtOnce) {
  const fs::path file = dir_ / "mobrin_configs.yaml";
  // Nobody ever opens the writing end, so a loader that simply opened the FIFO for reading would
  // hang this test, not fail it.
  ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
  try {
    mobrin::load_settings(dir_);
    FAIL() << "FIFO loaded";
  } catch (const SettingsError& e) {
    EXPECT_EQ(e.kind(), "OSError");
    EXPECT_EQ(e.message(), "not a plain file but a FIFO");
    EXPECT_EQ(e.file(), file.string());
  }
  fs::remove(file);
  // The kind of file is judged by what the link leads to: the message must name a character
  // device, not a link.
  fs::create_symlink("/dev/zero", file);
  try {
    mobrin::load_settings(dir_);
    FAIL() << "/dev/zero loaded";
  } catch (const SettingsError& e) {
    EXPECT_EQ(e.message(), "not a plain file but a character device");
  }
  // A link to a plain file is followed as before.
  fs::remove(file);
  std::ofstream(dir_ / "real.yaml") << "maxbackups: 3\n";
  fs::create_symlink(dir_ / "real.yaml", file);
  EXPECT_EQ(*mobrin::load_settings(dir_).find("maxbackups"), Value(3));
}

// The shipped settings file loads and sets every setting the program reads.
TEST(ShippedSettings, LoadsAndSetsEveryKey) {
  // Reads the real file in the source tree's data folder, so an edit there that breaks the YAML or
  // drops a listed name fails here.
  const Value v = mobrin::load_settings(fs::path(MOBRIN_SOURCE_DIR) / "data");
  // Only presence is checked, and the list is kept by hand: a new setting has to be added here to
  // be covered. EXPECT lets one run name every missing key.
  for (const char* key :
       {"icspath", "maxbackups", "retainLiteralBackslashes", "minimumTkForEmojis",
        "buttonNarrowingFactor", "clickmode", "rootbg", "initwinsize", "minwinsize",
        "initwinposition", "controlsfont", "monthnamefont", "daynamefont", "daysbg", "daysfg",
        "daysfont", "currentdaycolor", "GRAY", "category_colors", "category_ignorecase",
        "calendar_colors", "eventdialogbg", "eventdialoginpbg", "eventdialogfg",
        "eventdialogfont", "eventdialogtextheight", "eventdialogtextwidth", "weekstart",
        "localnames", "reminders", "defaultreminder"})
    EXPECT_NE(v.find(key), nullptr) << key;
  EXPECT_EQ(*v.find("icspath"), Value("Calendars"));
  EXPECT_EQ(*v.find("reminders"), Value(true));
  EXPECT_EQ(*v.find("defaultreminder"), Value("15m"));
  EXPECT_TRUE(v.find("category_colors")->is_mapping());
  EXPECT_TRUE(v.find("calendar_colors")->is_mapping());
  EXPECT_EQ(v.find("minimumTkForEmojis")->as_sequence().size(), 3u);
  // Names that start with + or _ or contain a blank must come through YAML unchanged as mapping
  // keys.
  for (const char* key : {"+blues", "_wheat", "_dark red"})
    EXPECT_NE(v.find("category_colors")->find(key), nullptr) << key;
}

}  // namespace
