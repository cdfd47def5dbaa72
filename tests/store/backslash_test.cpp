/*
 * Checks how text with backslashes is turned into a stored form and back, with the retaining
 * setting on and off. With it on, escaping writes each backslash as =5C and unescaping reads =5C
 * back; with it off, both return the text unchanged. The setting is one flag shared by the whole
 * process, so each test sets it before relying on it, either directly or by filling Configs and
 * then calling store_startup, which copies the value once.
 */
#include <gtest/gtest.h>

#include "config/attribute_proxy.h"
#include "store/backslash.h"
#include "store/store_startup.h"

using namespace mobrin;

TEST(Backslash, TransformsFollowTheSetting) {
  // Escaping leaves a typed =5C alone, so unescaping cannot tell it from an escaped backslash and
  // "typed =5C here" comes back with a backslash. Only the full, upper-case sequence counts: "=5c"
  // and "=5" pass through.
  struct Case {
    const char* text;
    const char* escaped_on;    // backslash_escape with the setting on
    const char* unescaped_on;  // backslash_unescape with the setting on
  } cases[] = {
      {"C:\\temp\\new", "C:=5Ctemp=5Cnew", "C:\\temp\\new"},
      {"typed =5C here", "typed =5C here", "typed \\ here"},
      {"=5C=5C", "=5C=5C", "\\\\"},
      {"=5c lower", "=5c lower", "=5c lower"},
      {"=5", "=5", "=5"},
      {"", "", ""},
      {"\\", "=5C", "\\"},
  };
  set_retain_literal_backslashes(false);
  for (const auto& c : cases) {
    EXPECT_EQ(backslash_escape(c.text), c.text);
    EXPECT_EQ(backslash_unescape(c.text), c.text);
  }
  set_retain_literal_backslashes(true);
  for (const auto& c : cases) {
    EXPECT_EQ(backslash_escape(c.text), c.escaped_on) << c.text;
    EXPECT_EQ(backslash_unescape(c.text), c.unescaped_on) << c.text;
  }
  // A typed backslash survives the round trip.
  EXPECT_EQ(backslash_unescape(backslash_escape("a\\b\\\\c")), "a\\b\\\\c");
}

TEST(Backslash, SettingIsReadOnceAtStoreStartup) {
  Configs = AttributeProxy(Value(Value::Mapping{{"retainLiteralBackslashes", Value(true)}}), Value(), true);
  store_startup();
  EXPECT_TRUE(retain_literal_backslashes());
  Configs.set("retainLiteralBackslashes", Value(false));
  EXPECT_TRUE(retain_literal_backslashes()) << "a later change of the settings has no effect";
  EXPECT_EQ(backslash_escape("\\"), "=5C");

  // Starting again with an empty mapping must replace the true left from above.
  Configs = AttributeProxy(Value(Value::Mapping{}), Value(), true);
  testing::internal::CaptureStdout();
  store_startup();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(retain_literal_backslashes()) << "a missing setting reads as off";
  EXPECT_NE(out.find("missing attribute \"retainLiteralBackslashes\""), std::string::npos) << out;
}
