// Configs at start-up: the missing-setting warning, writes through the
// proxy, the icspath default and extra names.
#include <gtest/gtest.h>

#include "config/attribute_proxy.h"
#include "config/settings_file.h"
#include "config/settings_startup.h"

using mobrin::Configs;
using mobrin::Value;

namespace {

// Configs is shared by the tests of this program, and install_settings replaces what an earlier
// test left in it. The second read must warn again: yielding the default does not store it under
// the name.
TEST(Configs, MissingNameWarnsOnEveryReadAndYieldsEmpty) {
  mobrin::install_settings(mobrin::parse_settings("icspath: Cals\n"));
  testing::internal::CaptureStdout();
  EXPECT_TRUE(Configs.get("clickmode").is_empty());
  EXPECT_TRUE(Configs.get("clickmode").is_empty());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Warning: module mobrin_configs missing attribute \"clickmode\"; using default: None\n"
            "Warning: module mobrin_configs missing attribute \"clickmode\"; using default: None\n");
}

TEST(Configs, WarningNamesAnUnnamedObjectAndItsDefault) {
  // With two arguments the proxy stays silent; the third turns warnings on. Both reads fall into
  // one capture, so the exact comparison also shows that quiet printed nothing.
  const mobrin::AttributeProxy quiet(Value(Value::Mapping{}), Value(5));
  const mobrin::AttributeProxy loud(Value(Value::Mapping{}), Value("x"), true, "", "");
  testing::internal::CaptureStdout();
  EXPECT_EQ(quiet.get("a"), Value(5));
  EXPECT_EQ(loud.get("b"), Value("x"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Warning: unknown object missing attribute \"b\"; using default: 'x'\n");
}

TEST(Configs, PresentNamesReadWithoutWarningIncludingEmptyValues) {
  // A name with nothing after its colon is present but empty, while '' is an empty string. Neither
  // counts as missing, so neither warns.
  mobrin::install_settings(
      mobrin::parse_settings("icspath: Cals\ndaysbg:\nrootbg: ''\nfuture_setting: 3\n"));
  testing::internal::CaptureStdout();
  EXPECT_EQ(Configs.get("icspath"), Value("Cals"));
  EXPECT_TRUE(Configs.get("daysbg").is_empty());
  EXPECT_EQ(Configs.get("rootbg"), Value(""));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(Configs, WrittenValueIsFoundLaterWithoutWarning) {
  mobrin::install_settings(mobrin::parse_settings("icspath: Cals\n"));
  // maxbackups is absent from the installed text and icspath is in it, so the two writes cover
  // adding a name and replacing a value.
  Configs.set("maxbackups", Value(3));
  Configs.set("icspath", Value("Other"));
  testing::internal::CaptureStdout();
  EXPECT_EQ(Configs.get("maxbackups"), Value(3));
  EXPECT_EQ(Configs.get("icspath"), Value("Other"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(Configs, IcspathDefault) {
  struct Case {
    std::string yaml;
    Value icspath;
    bool warns;
  };
  // Only an absent name warns. A present but empty icspath gets the default silently, and ' ' is
  // kept because a space is not empty.
  const std::vector<Case> cases = {
      {"maxbackups: 2\n", Value("Calendars"), true},
      {"icspath:\n", Value("Calendars"), false},
      {"icspath: ''\n", Value("Calendars"), false},
      {"icspath: ~\n", Value("Calendars"), false},
      {"icspath: /data/cals\n", Value("/data/cals"), false},
      {"icspath: ' '\n", Value(" "), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.yaml);
    testing::internal::CaptureStdout();
    // The default is filled in here, not at the read, so the one warning falls into this first
    // capture. For "maxbackups: 2" installing must print something, and the get below must already
    // find Calendars without printing.
    mobrin::install_settings(mobrin::parse_settings(c.yaml));
    const std::string installing = testing::internal::GetCapturedStdout();
    EXPECT_EQ(installing.empty(), !c.warns) << installing;
    testing::internal::CaptureStdout();
    EXPECT_EQ(Configs.get("icspath"), c.icspath);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // never warns again
  }
}

}  // namespace
