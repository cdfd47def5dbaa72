// The week start and local names as the settings and the environment choose
// them, and dates typed and shown with and without local names.
#include "store/locale_settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/value.h"
#include "config/attribute_proxy.h"
#include "support/gui_fixture.h"
#include "support/locale_env.h"

using mobrin::AttributeProxy;
using mobrin::Configs;
using mobrin::Value;
using testsupport::LocaleEnvironment;
using testsupport::stdout_lines;

namespace {

// Each test puts its settings into the global Configs through use(). TearDown puts an empty
// mapping back, so a setting from one test does not reach the next.
class LocaleSettingsTest : public ::testing::Test {
 protected:
  // Replaces the whole of Configs rather than adding to it: a key left out of the new mapping is
  // missing, even if an earlier call had set it.
  void use(Value::Mapping settings) { Configs = AttributeProxy(Value(std::move(settings)), Value(), true); }
  void TearDown() override { use({}); }
};

// Folds both outcomes into one string for comparison: an accepted date comes back month first
// whatever form was typed, a refused one as "refused: " and the parser's reason. The slash parser
// is handed in as the caller's own way of reading.
std::string typed(std::string_view text) {
  const auto d = mobrin::parse_typed_date(text, mobrin::parse_slash_date);
  return d ? d.value->as_string() : "refused: " + d.reason;
}

}  // namespace

TEST_F(LocaleSettingsTest, WeekStartFromTheSetting) {
  LocaleEnvironment env("de_DE.UTF-8");  // Monday-first, not asked unless `locale`
  struct Case {
    std::optional<Value> value;
    int expected;
  };
  const Case cases[] = {
      {std::nullopt, 0},        {Value("sunday"), 0}, {Value("monday"), 1},
      {Value("Saturday"), 6},   {Value("locale"), 1}, {Value(), 0},  // left empty
  };
  for (const Case& c : cases) {
    Value::Mapping m;
    // Without a value the key itself is left out, which is a different case from Value(), where
    // the key is there but empty. Both must give Sunday without a warning.
    if (c.value) m.emplace_back("weekstart", *c.value);
    use(m);
    // No weekday is -1, so a result that was never assigned cannot pass for Sunday's 0.
    int start = -1;
    const auto lines = stdout_lines([&] { start = mobrin::week_start(); });
    EXPECT_EQ(start, c.expected) << (c.value ? mobrin::repr(*c.value) : "missing");
    EXPECT_TRUE(lines.empty()) << lines.front();  // a missing setting is optional
  }
}

TEST_F(LocaleSettingsTest, WeekStartOfTheEnvironmentsLocale) {
  use({{"weekstart", Value("locale")}});
  struct Case {
    std::optional<std::string> lc_all, lc_time, lang;
    int expected;
  };
  // Several rows name two locales whose weeks differ, so a wrong order shows: LC_TIME ja_JP over
  // LANG de_DE must give 0, where LANG alone would give 1.
  const Case cases[] = {
      {"de_DE.UTF-8", std::nullopt, std::nullopt, 1}, {std::nullopt, "fr_FR.UTF-8", std::nullopt, 1},
      {std::nullopt, std::nullopt, "en_GB.UTF-8", 1}, {"ar_EG.UTF-8", std::nullopt, std::nullopt, 6},
      {std::nullopt, std::nullopt, "en_US.UTF-8", 0}, {std::nullopt, "ja_JP.UTF-8", "de_DE.UTF-8", 0},
      {std::nullopt, std::nullopt, "C", 0},           {"en_US.UTF-8", "de_DE.UTF-8", "de_DE.UTF-8", 0},
  };
  for (const Case& c : cases) {
    // The setting stays the same across the rows while the environment changes, so week_start()
    // must follow the environment at each call and not keep the first locale's answer.
    LocaleEnvironment env(c.lc_all, c.lc_time, c.lang);
    EXPECT_EQ(mobrin::week_start(), c.expected)
        << c.lc_all.value_or("-") << " " << c.lc_time.value_or("-") << " " << c.lang.value_or("-");
  }
}

TEST_F(LocaleSettingsTest, BadWeekStartWarnsOnceAndGivesSunday) {
  // The number 1 is refused even though week_start() itself returns 1 for Monday: the setting
  // takes names, not numbers. Each bad value must warn anew, although the one before it has
  // already warned.
  for (const Value& bad : {Value("friday"), Value(1), Value(true)}) {
    use({{"weekstart", bad}});
    int first = -1, again = -1;
    // Both calls run inside one capture, so a warning repeated by the second call would make two
    // lines.
    const auto lines = stdout_lines([&] {
      first = mobrin::week_start();
      again = mobrin::week_start();
    });
    EXPECT_EQ(first, 0);
    EXPECT_EQ(again, 0);
    // Ends the test here when nothing was printed, since lines[0] is read next.
    ASSERT_EQ(lines.size(), 1u) << mobrin::repr(bad);
    EXPECT_EQ(lines[0], "Warning: mobrin_configs weekstart: " + mobrin::repr(bad) +
                            " is not sunday, monday, saturday or locale; using sunday");
  }
}

TEST_F(LocaleSettingsTest, TypedDatesWithAndWithoutLocalNames) {
  LocaleEnvironment env("de_DE.UTF-8");
  use({});  // today's behaviour: m/d/yyyy alone, shown as the caller writes it
  EXPECT_EQ(mobrin::local_names_calendar(), nullptr);
  EXPECT_EQ(typed("12/24/2026"), "12/24/2026");
  // rfind with position 0 can match only at the start, so a result of 0 means the text begins with
  // "refused".
  EXPECT_EQ(typed("24.12.2026").rfind("refused", 0), 0u);
  EXPECT_EQ(mobrin::shown_date({12, 24, 2026}, "plain"), "plain");

  use({{"localnames", Value(true)}});
  // The locale's two-digit and four-digit years, the slash form and the ISO form must all reach
  // the same day.
  for (const char* text : {"24.12.26", "24.12.2026", "12/24/2026", "2026-12-24"})
    EXPECT_EQ(typed(text), "12/24/2026") << text;
  EXPECT_EQ(mobrin::shown_date({12, 24, 2026}, "plain"), "24.12.2026");
  const std::string refused = typed("32.12.2026");
  EXPECT_EQ(refused.rfind("refused", 0), 0u);
  EXPECT_NE(refused.find("dd.MM.yyyy"), std::string::npos) << refused;
  EXPECT_EQ(mobrin::typed_date_forms("x"), "dd.MM.yyyy, MM/DD/YYYY or YYYY-MM-DD");

  // The locale followed when the environment names another.
  LocaleEnvironment british("en_GB.UTF-8");
  // This text is valid both ways round, as 3 April or as March 4. The British reading must win
  // over the slash parser, and typed() writes it month first as 04/03/2026.
  EXPECT_EQ(typed("03/04/2026"), "04/03/2026");
  EXPECT_EQ(mobrin::shown_date({4, 3, 2026}, "plain"), "03/04/2026");

  use({{"localnames", Value(false)}});
  // The British environment is still in force, so only the setting turns the same text back to
  // month first.
  EXPECT_EQ(typed("03/04/2026"), "03/04/2026");
}
