// Dates typed and shown in the locale's short form with `localnames`: the
// GoTo entry and the full form's date fields, beside m/d/yyyy and
// yyyy-mm-dd; without the setting, today's forms alone.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/month_window.h"
#include "gui/time_fields.h"
#include "support/gui_fixture.h"
#include "support/locale_env.h"

using mobrin::MonthWindow;
using mobrin::MonthWindowPtr;
using mobrin::Value;
using testsupport::LocaleEnvironment;
using testsupport::option;
using testsupport::stdout_lines;

namespace {

class LocalDatesTest : public testsupport::GuiTest {
 protected:
  MonthWindowPtr window_on(const std::string& mdy) {
    MonthWindowPtr w;
    stdout_lines([&] {
      w = MonthWindow::create(".");
      w->onGoToDate(mdy);
    });
    return w;
  }
  // Types `text` into the GoTo entry and presses Return; with `refused`,
  // answers the popup that must open and returns what it showed. (An
  // answerer is only set for a popup that is due: a spare one would answer
  // a later test's box.)
  std::vector<testsupport::SeenBox> type_goto(const MonthWindowPtr& w, const std::string& text,
                                              bool refused = false) {
    auto seen = std::make_shared<std::vector<testsupport::SeenBox>>();
    if (refused) testsupport::answer_message_boxes(".", {"ok"}, seen);
    in().call({w->dateentry, "delete", 0, "end"});
    in().call({w->dateentry, "insert", 0, text});
    in().call({"focus", "-force", w->dateentry});
    in().update();
    stdout_lines([&] {
      in().call({"event", "generate", w->dateentry, "<Return>"});
      in().update();
    });
    return *seen;
  }
  static std::string mdy(const MonthWindowPtr& w) {
    return std::to_string(w->viewdate.month()) + "/" + std::to_string(w->viewdate.day()) + "/" +
           std::to_string(w->viewdate.year());
  }
};

}  // namespace

TEST_F(LocalDatesTest, GoToTakesTheLocalesShortFormBesideTheOthers) {
  struct Case {
    const char* locale;
    const char* typed;
    const char* lands;  // m/d/yyyy, or nullptr for the date format popup
  };
  const Case cases[] = {
      {"de_DE.UTF-8", "24.12.26", "12/24/2026"},  {"de_DE.UTF-8", "24.12.2026", "12/24/2026"},
      {"de_DE.UTF-8", "7/4/1999", "7/4/1999"},    {"de_DE.UTF-8", "1999-07-04", "7/4/1999"},
      {"en_GB.UTF-8", "24/12/2026", "12/24/2026"}, {"en_GB.UTF-8", "04/07/1999", "7/4/1999"},
      {"en_GB.UTF-8", "1999-07-04", "7/4/1999"},  {"ja_JP.UTF-8", "2026/12/24", "12/24/2026"},
      {"de_DE.UTF-8", "31.02.2026", nullptr},     {"de_DE.UTF-8", "24.12.3", nullptr},
  };
  testsupport::use_settings({{"localnames", Value(true)}});
  for (const Case& c : cases) {
    LocaleEnvironment env(c.locale);
    auto w = window_on("3/15/2025");
    const auto seen = type_goto(w, c.typed, !c.lands);
    if (c.lands) {
      EXPECT_EQ(mdy(w), c.lands) << c.locale << " " << c.typed;
      EXPECT_EQ(w->prior_shaded_day, w->daywidgets[w->viewdate.day_to_index(w->viewdate.day())].frame);
    } else {
      ASSERT_EQ(seen.size(), 1u) << c.locale << " " << c.typed;
      EXPECT_EQ(seen[0].title, "Mobrin: date format error");
      EXPECT_EQ(seen[0].message, "Please enter a valid date as dd.MM.yyyy, MM/DD/YYYY or YYYY-MM-DD.");
      EXPECT_EQ(mdy(w), "3/15/2025");
    }
    mobrin::close_all_month_windows();
  }
}

TEST_F(LocalDatesTest, FindsPickIsAlwaysMonthFirst) {
  // Find hands GoTo m/d/yyyy texts of its own; a British locale must not
  // turn 3/4 into the 3rd of April.
  testsupport::use_settings({{"localnames", Value(true)}});
  LocaleEnvironment env("en_GB.UTF-8");
  auto w = window_on("1/1/2025");
  stdout_lines([&] { w->onGoToDate("3/4/2026"); });
  EXPECT_EQ(mdy(w), "3/4/2026");
}

TEST_F(LocalDatesTest, WithoutLocalNamesGoToKeepsMonthDayYearAlone) {
  LocaleEnvironment env("de_DE.UTF-8");
  auto w = window_on("3/15/2025");
  for (const char* typed : {"24.12.2026", "2026-12-24"}) {
    const auto seen = type_goto(w, typed, true);
    ASSERT_EQ(seen.size(), 1u) << typed;
    EXPECT_EQ(seen[0].message, "Please enter a valid date as \"MM/DD/YYYY\".");
    EXPECT_EQ(mdy(w), "3/15/2025");
  }
  type_goto(w, "12/24/2026");
  EXPECT_EQ(mdy(w), "12/24/2026");
}

TEST_F(LocalDatesTest, FormDateFieldsShowAndReadTheLocalesForm) {
  const mobrin::Timing christmas{true, {{12, 24, 2026}}, {{12, 26, 2026}}};
  {
    // Without the setting: yyyy-mm-dd shown, the locale's form refused.
    LocaleEnvironment env("de_DE.UTF-8");
    const auto texts = mobrin::timing_texts(christmas);
    EXPECT_EQ(texts.start_date, "2026-12-24");
    EXPECT_FALSE(mobrin::read_timing({"24.12.2026", "", "26.12.2026", "", true}));
  }
  testsupport::use_settings({{"localnames", Value(true)}});
  for (const char* locale : {"de_DE.UTF-8", "en_GB.UTF-8", "ja_JP.UTF-8", "en_US.UTF-8"}) {
    LocaleEnvironment env(locale);
    // What the form shows reads back as the same days.
    const auto texts = mobrin::timing_texts(christmas);
    const auto back = mobrin::read_timing(texts);
    ASSERT_TRUE(back) << locale << ": " << back.reason;
    EXPECT_EQ(*back.value, christmas) << locale << " " << texts.start_date;
  }
  LocaleEnvironment env("de_DE.UTF-8");
  EXPECT_EQ(mobrin::timing_texts(christmas).start_date, "24.12.2026");
  EXPECT_EQ(mobrin::timing_texts(christmas).end_date, "26.12.2026");
  for (const char* start : {"24.12.26", "24.12.2026", "12/24/2026", "2026-12-24"}) {
    const auto t = mobrin::read_timing({start, "10:00", "26.12.2026", "11:00", false});
    ASSERT_TRUE(t) << start << ": " << t.reason;
    EXPECT_EQ(t.value->start.date, (mobrin::Edate{12, 24, 2026})) << start;
  }
  const auto bad = mobrin::read_timing({"30.02.2026", "", "1.3.2026", "", true});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.reason.rfind("Start date: ", 0), 0u) << bad.reason;
  const auto empty = mobrin::read_timing({"", "", "1.3.2026", "", true});
  EXPECT_NE(empty.reason.find("dd.MM.yyyy"), std::string::npos) << empty.reason;
}
