// The safe styling helpers against the real Tk: fallbacks and their console
// reports, hostile values that must run nothing, the button adjustments, the
// window icon, the Tk version decision and display sanitising.
#include "gui/styling.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "base/platform.h"
#include "config/attribute_proxy.h"
#include "support/tk_env.h"

namespace fs = std::filesystem;
using mobrin::Value;

namespace {

// The photo images made by the program (Tk keeps its own icons too).
std::vector<std::string> our_images(tk::Interp& in) {
  // Tk answers with a Tcl list of names, split here on whitespace, which is enough for names
  // without spaces such as mobrin_icon_mobrin. The rfind call with position 0 is a starts-with
  // test.
  std::vector<std::string> out;
  std::istringstream names(in.call({"image", "names"}));
  for (std::string n; names >> n;)
    if (n.rfind("mobrin_", 0) == 0) out.push_back(n);
  return out;
}

// A newline at the end adds no empty entry, so "a\n" gives one line and empty text gives none;
// empty lines in the middle are kept. The exact line counts checked below depend on this.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Replaces the global Configs outright, so no setting of an earlier test carries over. An empty
// map makes every setting a missing one, which is not the same as a setting present with the value
// None.
void use_settings(Value::Mapping m) {
  mobrin::Configs = mobrin::AttributeProxy(Value(std::move(m)), Value(), true);
}

// Tests of this fixture share one interpreter and nothing here destroys their widgets, so each
// test makes its own through make() and reads it back with cget(). SetUp clears the settings but
// not the global platform and Tk flags; a test that changes those sets them back itself.
class Styling : public ::testing::Test {
 protected:
  void SetUp() override {
    in_ = &testsupport::tk_interp();
    use_settings({});
  }
  // The widget type doubles as the Tcl command that creates it, so it must be a real Tk command
  // such as "label" or "listbox".
  std::string make(const char* type) {
    const std::string path = in_->new_path(".", type);
    in_->call({type, path});
    return path;
  }
  std::string cget(const std::string& w, const char* option) {
    return in_->call({w, "cget", option});
  }
  tk::Interp* in_ = nullptr;
};

// One row of the fallback table: the helper is a short name that apply() resolves, and first_line
// is the whole first line expected on standard output.
struct FallbackCase {
  const char* helper;
  Value value;
  const char* option;   // read back with cget / itemcget
  const char* applied;  // what Tk shows afterwards
  const char* first_line;
};

// An unknown helper name calls nothing, and the case then fails on its missing report. The item
// helpers work on index 0, so the listbox must already hold an entry.
void apply(const std::string& helper, const std::string& w, const Value& v) {
  if (helper == "font") mobrin::tryfontconfig(w, v);
  if (helper == "bg") mobrin::trybgconfig(w, v);
  if (helper == "fg") mobrin::tryfgconfig(w, v);
  if (helper == "itembg") mobrin::trybgitemconfig(w, 0, v);
  if (helper == "itemfg") mobrin::tryfgitemconfig(w, 0, v);
}

TEST_F(Styling, RejectedValuesFallBackToTheDefaultWithAReport) {
  const std::vector<FallbackCase> cases = {
      {"bg", Value("notacolor"), "-background", "white",
       "Error in bg color setting: 'notacolor' - default used"},
      {"bg", Value(""), "-background", "white", "Error in bg color setting: '' - default used"},
      {"fg", Value("#12345"), "-foreground", "black",
       "Error in fg color setting: '#12345' - default used"},
      {"bg", Value(7), "-background", "white", "Error in bg color setting: 7 - default used"},
      {"font", Value("{arial 9"), "-font", "arial 9 normal",
       "Error in font setting: '{arial 9' - default used"},
      {"font", Value(Value::Sequence{Value("arial"), Value("big"), Value("normal")}), "-font",
       "arial 9 normal", "Error in font setting: ('arial', 'big', 'normal') - default used"},
      {"itembg", Value("no such colour \u2713"), "-background", "white",
       "Error in bg color setting: 'no such colour \\u2713' - default used"},
      {"itemfg", Value("blu"), "-foreground", "black",
       "Error in fg color setting: 'blu' - default used"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.helper) + " " + mobrin::repr(c.value));
    // "itembg" and "itemfg" need a listbox and are read back with itemcget; the other helpers are
    // tried on a label.
    const bool item = std::string(c.helper).rfind("item", 0) == 0;
    const std::string w = make(item ? "listbox" : "label");
    if (item) in_->call({w, "insert", "end", "one"});
    // Both streams are captured around the one call, so the output of building the widget cannot
    // mix in. Each capture has to be fetched before the same stream can be captured again in the
    // next round.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    apply(c.helper, w, c.value);
    const auto out = lines_of(testing::internal::GetCapturedStdout());
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string shown =
        item ? in_->call({w, "itemcget", 0, c.option}) : cget(w, c.option);
    EXPECT_EQ(shown, c.applied);
    // An assertion that ends the test, because the lines below index out[0] to out[3]. The report
    // is the message, one non-empty detail line, and two rules of 40 dashes, the first with a
    // leading space.
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0], c.first_line);
    EXPECT_FALSE(out[1].empty());
    EXPECT_EQ(out[2], " " + std::string(40, '-'));
    EXPECT_EQ(out[3], std::string(40, '-'));
    EXPECT_FALSE(err.empty());  // Tk's own message and where it came from
  }
}

TEST_F(Styling, TkErrorReportGoesToTheErrorStream) {
  const std::string w = make("label");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  mobrin::trybgconfig(w, Value("notacolor"));
  // Standard output is captured to keep the report off the console and then dropped; the wording
  // of Tk's own message is looked for on the error stream alone.
  testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("unknown color name \"notacolor\""), std::string::npos) << err;
}

TEST_F(Styling, AcceptedAndEmptyValues) {
  const std::string w = make("label");
  const std::string before_bg = cget(w, "-background");
  const std::string before_font = cget(w, "-font");
  testing::internal::CaptureStdout();
  // None means "not set": the widget keeps what it had and nothing is reported, so the values read
  // beforehand must still match.
  mobrin::trybgconfig(w, Value());
  mobrin::tryfgconfig(w, Value());
  mobrin::tryfontconfig(w, Value());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(cget(w, "-background"), before_bg);
  EXPECT_EQ(cget(w, "-font"), before_font);

  testing::internal::CaptureStdout();
  mobrin::trybgconfig(w, Value("#102030"));
  mobrin::tryfgconfig(w, Value("wheat"));
  mobrin::tryfontconfig(w, Value(Value::Sequence{Value("DejaVu Sans"), Value(11), Value("bold")}));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(cget(w, "-background"), "#102030");
  EXPECT_EQ(cget(w, "-foreground"), "wheat");
  // Tk returns the font as a Tcl list, so a family name containing a space comes back in braces.
  EXPECT_EQ(cget(w, "-font"), "{DejaVu Sans} 11 bold");
}

// Settings text reaches Tk as a value: what looks like Tcl code runs nothing.
TEST_F(Styling, HostileValuesRunNothing) {
  // mkdtemp writes the final name into this array, so it must be writable and cannot be a pointer
  // to a literal.
  char tmpl[] = "/tmp/mobrin-styling-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const fs::path dir = tmpl;
  const fs::path marker = dir / "ran";
  // Evaluated as Tcl, the brackets would run touch and create the marker file, so the existence of
  // that file is the proof that a value was run as code.
  const std::string code = "[exec touch " + marker.string() + "]";
  // The values cover Tcl's command and variable substitution, an unbalanced brace, a lone
  // backslash, a binding's percent field, code inside a font sequence, and a quote with semicolons
  // that would end one command and start another.
  const std::vector<Value> hostile = {
      Value(code), Value("$env(HOME)"), Value("{"), Value("\\"), Value("%W"),
      Value(Value::Sequence{Value(code), Value(9), Value("normal")}),
      Value("\"; exec touch " + marker.string() + "; \""),
  };
  for (const auto& v : hostile) {
    SCOPED_TRACE(mobrin::repr(v));
    const std::string label = make("label");
    const std::string list = make("listbox");
    in_->call({list, "insert", "end", "x"});
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    mobrin::trybgconfig(label, v);
    mobrin::tryfgconfig(label, v);
    mobrin::tryfontconfig(label, v);
    mobrin::trybgitemconfig(list, 0, v);
    mobrin::tryfgitemconfig(list, 0, v);
    const std::string out = testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    testsupport::pump();
    // Checked in every round, so the trace names the value that ran. None of the values is a valid
    // colour, so the widgets must also show the defaults.
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_EQ(cget(label, "-background"), "white");
    EXPECT_EQ(cget(label, "-foreground"), "black");
    EXPECT_EQ(in_->call({list, "itemcget", 0, "-background"}), "white");
    EXPECT_NE(out.find("Error in bg color setting: " + mobrin::repr(v)), std::string::npos);
  }
  // Has to come before remove_all, which would delete the marker along with its folder.
  EXPECT_FALSE(fs::exists(marker));
  fs::remove_all(dir);
}

TEST_F(Styling, ButtonNarrowingFollowsTheFactor) {
  const std::string plain = make("button");
  // The starting width and padding are read from an untouched button, so the expectations do not
  // rely on Tk's defaults on a given platform.
  const std::string width0 = cget(plain, "-width");
  const std::string padx0 = cget(plain, "-padx");
  struct Case {
    Value factor;
    bool missing;
    std::string width, padx;
  };
  // Factor 1 changes just the width, to 2, and factor 2 just the padding, to 4. The number 0, the
  // unknown number 3, the text "1" and None leave the button as it was. The first and last rows
  // differ in whether the setting exists: a missing one prints to standard output, an explicit
  // None does not.
  const std::vector<Case> cases = {
      {Value(), true, width0, padx0},        {Value(0), false, width0, padx0},
      {Value(1), false, "2", padx0},         {Value(2), false, width0, "4"},
      {Value(3), false, width0, padx0},      {Value("1"), false, width0, padx0},
      {Value(), false, width0, padx0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(mobrin::repr(c.factor) + (c.missing ? " (missing)" : ""));
    if (c.missing)
      use_settings({});
    else
      use_settings({{"buttonNarrowingFactor", c.factor}});
    // A new button for each case, since the width set by factor 1 would otherwise still be there
    // in the cases after it.
    const std::string b = make("button");
    testing::internal::CaptureStdout();
    mobrin::killbtnpaddingmacos(b);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(cget(b, "-width"), c.width);
    EXPECT_EQ(cget(b, "-padx"), c.padx);
    EXPECT_EQ(out.empty(), !c.missing) << out;
  }
}

TEST_F(Styling, ButtonBorderOnlyOnMacOS) {
  const std::string b = make("button");
  const std::string before = cget(b, "-highlightbackground");
  // The flag is set by hand so that both branches run on whichever system the tests are on.
  mobrin::RunningOnMacOS = false;
  mobrin::killbtnbordermacos(b, Value("navy"));
  EXPECT_EQ(cget(b, "-highlightbackground"), before);

  mobrin::RunningOnMacOS = true;
  mobrin::killbtnbordermacos(b, Value());
  EXPECT_EQ(cget(b, "-highlightbackground"), before);
  mobrin::killbtnbordermacos(b, Value("navy"));
  EXPECT_EQ(cget(b, "-highlightbackground"), "navy");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  mobrin::killbtnbordermacos(b, Value("[exec false]"));
  const auto out = lines_of(testing::internal::GetCapturedStdout());
  testing::internal::GetCapturedStderr();
  // Put back before the checks, because the ASSERT below can leave the test early and the flag is
  // global to the whole program.
  mobrin::RunningOnMacOS = false;
  EXPECT_EQ(cget(b, "-highlightbackground"), "white");
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out[0], "Error in bg color setting: '[exec false]' - default used");
}

// Each test starts with none of the program's icon images: the program
// reuses an image of the same name, so one left in the shared interpreter by
// an earlier test would hide what this one loads (or fails to load).
class InFolder : public Styling {
 protected:
  // The base SetUp must run first, as it sets in_, which delete_our_images() uses. The old working
  // directory is saved before the change so that TearDown can return to it. The tests then create
  // "icons" relative to the new folder.
  void SetUp() override {
    Styling::SetUp();
    delete_our_images();
    char tmpl[] = "/tmp/mobrin-icon-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  // The working directory is moved back before the temporary folder is removed, so the process is
  // not left in a deleted directory.
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
    delete_our_images();
  }
  void delete_our_images() {
    for (const auto& image : our_images(*in_)) in_->call({"image", "delete", image});
  }
  fs::path dir_, old_;
};

TEST_F(InFolder, WindowIconIsLoadedOnceAndShared) {
  mobrin::set_platform_flags();
  fs::create_directory("icons");
  fs::copy_file(fs::path(MOBRIN_SOURCE_DIR) / "data/icons/mobrin.gif", "icons/mobrin.gif");
  const std::string top1 = make("toplevel");
  const std::string top2 = make("toplevel");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // Three windows ask for the icon, yet one image may exist afterwards. Its name is mobrin_icon_
  // followed by the file's base name, and the width of 32 shows that the picture was really read.
  mobrin::try_set_window_icon(".");
  mobrin::try_set_window_icon(top1);
  mobrin::try_set_window_icon(top2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(our_images(*in_), std::vector<std::string>{"mobrin_icon_mobrin"});
  EXPECT_EQ(in_->call({"image", "width", "mobrin_icon_mobrin"}), "32");
}

TEST_F(InFolder, LargeWindowIconJoinsTheSmallOneWhereItExists) {
  mobrin::set_platform_flags();
  fs::create_directory("icons");
  for (const char* name : {"mobrin.gif", "mobrin-256.png"})
    fs::copy_file(fs::path(MOBRIN_SOURCE_DIR) / "data/icons" / name, fs::path("icons") / name);
  const std::string top = make("toplevel");
  mobrin::try_set_window_icon(".");
  mobrin::try_set_window_icon(top);
  auto images = our_images(*in_);
  // Sorted because the order in which Tk lists image names is not something to rely on.
  std::sort(images.begin(), images.end());
  EXPECT_EQ(images, (std::vector<std::string>{"mobrin_icon_mobrin", "mobrin_icon_mobrin_large"}));
  EXPECT_EQ(in_->call({"image", "width", "mobrin_icon_mobrin_large"}), "256");
  EXPECT_EQ(in_->call({"image", "height", "mobrin_icon_mobrin_large"}), "256");
}

TEST_F(InFolder, MissingOrBrokenIconIsSilent) {
  mobrin::set_platform_flags();
  const std::string top = make("toplevel");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // Three ways to fail in turn: no folder, a file that is not a picture, and a name with no file.
  // None may print anything, leave an image behind or harm the window.
  mobrin::try_set_window_icon(top);  // no icons folder at all
  fs::create_directory("icons");
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // next call reads the file.
  std::ofstream("icons/mobrin.gif") << "not a picture";
  mobrin::try_set_window_icon(top);
  mobrin::try_set_window_icon(top, "other");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(our_images(*in_).empty());
  EXPECT_TRUE(in_->exists(top));
}

// Anything but three unsigned whole numbers gives no version: two or four parts, an empty part,
// letters as in "8.6b1", a sign, or a number too large for a 32-bit int such as 99999999999.
TEST(TkVersion, ParsesExactlyThreeWholeNumbers) {
  const std::vector<std::pair<std::string, std::optional<mobrin::TkVersion>>> cases = {
      {"8.6.13", mobrin::TkVersion{8, 6, 13}}, {"8.6.0", mobrin::TkVersion{8, 6, 0}},
      {"10.0.1", mobrin::TkVersion{10, 0, 1}}, {"8.6", std::nullopt},
      {"8.6.13.1", std::nullopt},              {"8.6b1", std::nullopt},
      {"8.6.b", std::nullopt},                 {"", std::nullopt},
      {"8..6", std::nullopt},                  {"8.6.", std::nullopt},
      {"-8.6.1", std::nullopt},                {"8.6.99999999999", std::nullopt},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(mobrin::parse_tk_version(text), want) << text;
}

TEST(TkVersion, ComparedWithTheMinimumSetting) {
  const auto triple = [](int a, int b, int c) {
    return Value(Value::Sequence{Value(a), Value(b), Value(c)});
  };
  struct Case {
    std::optional<std::string> patchlevel;
    Value minimum;
    bool supports;
    bool no_version_line;
  };
  // Parts are compared as numbers from the left: 8.6.9 is below 8.6.10 although "9" sorts after
  // "10" as text, and 9.0.0 passes although its minor 0 is below 6. Equal versions pass. The last
  // six rows cannot be compared, through an unusable version or a minimum that is not three whole
  // numbers, and count as unsupported.
  const std::vector<Case> cases = {
      {"8.6.13", triple(8, 6, 10), true, false},
      {"8.6.9", triple(8, 6, 10), false, false},
      {"8.6.10", triple(8, 6, 10), true, false},
      {"8.7.0", triple(8, 6, 10), true, false},
      {"9.0.0", triple(8, 6, 10), true, false},
      {"8.5.19", triple(8, 6, 0), false, false},
      {"8.6.13", triple(8, 6, 14), false, false},
      {std::nullopt, triple(8, 6, 10), false, true},
      {"8.6", triple(8, 6, 10), false, true},
      {"8.6.13", Value(), false, true},
      {"8.6.13", Value("8.6.10"), false, true},
      {"8.6.13", Value(Value::Sequence{Value(8), Value(6)}), false, true},
      {"8.6.13", Value(Value::Sequence{Value(8), Value(6), Value(1.5)}), false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.patchlevel.value_or("(none)") + " vs " + mobrin::repr(c.minimum));
    testing::internal::CaptureStdout();
    EXPECT_EQ(mobrin::decide_non_bmp_support(c.patchlevel, c.minimum), c.supports);
    const std::string out = testing::internal::GetCapturedStdout();
    // The console line marks a comparison that could not be made; a version that is merely too old
    // is refused silently.
    EXPECT_EQ(out, c.no_version_line ? "[no Tk full version number]\n" : "");
  }
}

TEST(TkVersion, ProbeAsksARealInterpreter) {
  const auto level = mobrin::tcl_patchlevel();
  ASSERT_TRUE(level.has_value());
  const auto parsed = mobrin::parse_tk_version(*level);
  ASSERT_TRUE(parsed.has_value()) << *level;
  // Ties the test to Tk 8; with another major version this check fails.
  EXPECT_EQ((*parsed)[0], 8);

  // The minimums 8.0.0 and 99.0.0 lie on either side of any Tk 8, so the flag must come out true
  // and then false whatever the exact patch level.
  use_settings({{"minimumTkForEmojis", Value(Value::Sequence{Value(8), Value(0), Value(0)})}});
  mobrin::probe_tk_version();
  EXPECT_TRUE(mobrin::TkSupportsNonBMPs);
  use_settings({{"minimumTkForEmojis", Value(Value::Sequence{Value(99), Value(0), Value(0)})}});
  mobrin::probe_tk_version();
  EXPECT_FALSE(mobrin::TkSupportsNonBMPs);

  // Without the setting, the default None is reported first and then fails as a minimum, which
  // gives both messages in this order.
  use_settings({});
  testing::internal::CaptureStdout();
  mobrin::probe_tk_version();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Warning: module mobrin_configs missing attribute \"minimumTkForEmojis\"; using "
            "default: None\n[no Tk full version number]\n");
  EXPECT_FALSE(mobrin::TkSupportsNonBMPs);
}

TEST_F(Styling, FixTkBMPReplacesOnlyCharactersAboveFFFF) {
  const std::string grin = "\xF0\x9F\x98\x80";  // U+1F600
  const std::string music = "\xF0\x9D\x84\x9E";  // U+1D11E
  const std::string fffd = "\xEF\xBF\xBD";
  // The flag is global and may hold the result of an earlier probe, so it is set here rather than
  // assumed.
  mobrin::TkSupportsNonBMPs = false;
  // U+FFFF, the last character of the third row, is the highest one kept. Each character above it
  // becomes one U+FFFD, so two in a row give two. The cut-off sequence F0 9F is passed through
  // byte for byte.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain text", "plain text"},
      {"", ""},
      {"Caf\xC3\xA9 \xE2\x9C\x93 \xEF\xBF\xBF", "Caf\xC3\xA9 \xE2\x9C\x93 \xEF\xBF\xBF"},
      {"party " + grin + "!", "party " + fffd + "!"},
      {grin + music + "x" + grin, fffd + fffd + "x" + fffd},
      {"bad \xF0\x9F byte", "bad \xF0\x9F byte"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(mobrin::fixTkBMP(in), want) << in;

  // What a widget then shows: one replacement character, nothing else moved.
  const std::string e = make("entry");
  in_->call({e, "insert", 0, mobrin::fixTkBMP("a" + grin + "b")});
  EXPECT_EQ(in_->call({e, "get"}), "a" + fffd + "b");
  // Tcl counts characters and not bytes: a, the replacement and b make 3.
  EXPECT_EQ(in_->call({"string", "length", in_->call({e, "get"})}), "3");

  // When Tk can show these characters, the text must come back unchanged.
  mobrin::TkSupportsNonBMPs = true;
  EXPECT_EQ(mobrin::fixTkBMP("party " + grin), "party " + grin);
  mobrin::TkSupportsNonBMPs = false;
}

}  // namespace
