// The command line: --help and --version do their work and end with 0;
// anything else they do not know ends with 2, one error line and a hint on
// the error stream; no arguments start the program.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

struct Outcome {
  std::optional<int> status;
  std::string out, err;
};

Outcome run(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  Outcome o;
  o.status = mobrin::run_command_line(args, {"/opt/My Apps/mobrin", "abc1234-dirty (Debug)"}, out, err);
  o.out = out.str();
  o.err = err.str();
  return o;
}

TEST(CommandLine, NoArgumentsStartTheProgram) {
  const Outcome o = run({});
  EXPECT_FALSE(o.status.has_value());
  EXPECT_EQ(o.out + o.err, "");
}

TEST(CommandLine, HelpNamesTheProgramItsFolderOptionsAndGuide) {
  const Outcome o = run({"--help"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out.rfind("Usage: mobrin [OPTION]\n", 0), 0u) << o.out;
  for (const char* part : {"calendar", "/opt/My Apps/mobrin\n", "mobrin_configs.yaml", "Calendars/",
                           "  --help ", "  --version ", "  --add ", "--zone NAME",
                           "/opt/My Apps/mobrin/doc/USER_GUIDE.md"})
    EXPECT_NE(o.out.find(part), std::string::npos) << part << "\n" << o.out;
}

TEST(CommandLine, VersionGivesTheProgramVersionThenTheBuild) {
  const Outcome o = run({"--version"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out, "Mobrin 3.0\nbuild abc1234-dirty (Debug)\n");
}

TEST(CommandLine, UsageErrorsEndWithTwoAndOneLineAndAHint) {
  const struct {
    std::vector<std::string> args;
    std::string first_line;
  } cases[] = {
      {{"--bogus"}, "mobrin: unknown option '--bogus'"},
      {{"-h"}, "mobrin: unknown option '-h'"},
      {{"calendar.ics"}, "mobrin: unexpected argument 'calendar.ics'"},
      {{"-"}, "mobrin: unexpected argument '-'"},
      {{"--help", "extra"}, "mobrin: unexpected argument 'extra' after --help"},
      {{"--version", "--help"}, "mobrin: unexpected argument '--help' after --version"},
      // What the terminal is sent is escaped: no control sequence of the
      // argument reaches it.
      {{"--\x1b]0;pwned\x07"}, "mobrin: unknown option '--\\x1b]0;pwned\\x07'"},
      {{"--zürich"}, "mobrin: unknown option '--z\\xfcrich'"},
      // A pasted page is cut to its first 60 characters.
      {{"--" + std::string(130'000, 'x')}, "mobrin: unknown option '--" + std::string(58, 'x') + "...'"},
      {{"--version", std::string(130'000, 'y')}, "mobrin: unexpected argument '" + std::string(60, 'y') + "...' after --version"},
  };
  for (const auto& c : cases) {
    const Outcome o = run(c.args);
    EXPECT_EQ(o.status, 2) << c.first_line;
    EXPECT_EQ(o.out, "") << c.first_line;
    EXPECT_EQ(o.err, c.first_line + "\nTry 'mobrin --help' for more information.\n");
  }
}

}  // namespace
