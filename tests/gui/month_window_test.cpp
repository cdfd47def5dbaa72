// The month window's construction and day grid against the real Tk: title,
// bar order, black cells, day numbers, the plain day background and its
// fallbacks, current-day shading, window size settings and the day-cell
// click bindings.
#include "gui/month_window.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "config/attribute_proxy.h"
#include "gui/window_geometry.h"
#include "support/gui_fixture.h"

using mobrin::MonthWindow;
using mobrin::OpenMonthWindows;
using mobrin::Value;
using testsupport::option;
using testsupport::rgb;
using testsupport::stdout_lines;
using testsupport::use_settings;

namespace {

// Fixture for tests that look at the real widgets. Expectations are read back from Tk through
// `option` and `winfo`, so they cover what the window shows and not only what its own fields say.
class MonthWindowTest : public testsupport::GuiTest {
 protected:
  // The main window on `date` (m/d/yyyy).
  mobrin::MonthWindowPtr main_on(const std::string& date) {
    // The window is created first and moved afterwards, so a test using this helper gets a window
    // that has already been filled at least twice. Console lines from the move are captured and
    // dropped.
    auto w = MonthWindow::create(".");
    stdout_lines([&] { w->onGoToDate(date); });
    return w;
  }
  // Screen coordinates are used because the compared widgets have different parents:
  // `.topbar.sub.clone` and `.topbar.find` could not be ordered by their x within the parent. Tk
  // answers in decimal text, hence the `stoi`.
  int root_x(const std::string& widget) {
    return std::stoi(in().call({"winfo", "rootx", widget}));
  }
};

}  // namespace

TEST_F(MonthWindowTest, TitlesAndTopBarOrder) {
  auto w = MonthWindow::create(".");
  // An ASSERT, since the next line indexes the vector. Windows are listed in the order they were
  // opened, main first and clone second.
  ASSERT_EQ(OpenMonthWindows.size(), 1u);
  EXPECT_EQ(OpenMonthWindows[0], w);
  EXPECT_EQ(in().call({"wm", "title", "."}), "Mobrin 3.0 - Main");
  auto clone = w->onClone();
  EXPECT_EQ(in().call({"wm", "title", clone->root}), "Mobrin 3.0 - Clone");
  EXPECT_EQ(clone->windowtype, "Clone");
  ASSERT_EQ(OpenMonthWindows.size(), 2u);
  EXPECT_EQ(OpenMonthWindows[1], clone);

  // Tk places widgets only when its idle work runs. Without this update the positions read below
  // would not yet be the laid-out ones.
  in().update();
  // Left to right: date entry, GoTo, month label, Tandem, Clone, Find, Help.
  const std::vector<std::string> order = {".topbar.date", ".topbar.goto", ".topbar.month",
                                          ".topbar.sub.tandem", ".topbar.sub.clone",
                                          ".topbar.find", ".topbar.help"};
  // Comparing each widget with its left neighbour is enough: strict "less than" along the chain
  // orders the whole bar.
  for (std::size_t i = 1; i < order.size(); ++i)
    EXPECT_LT(root_x(order[i - 1]), root_x(order[i])) << order[i - 1] << " / " << order[i];
  EXPECT_EQ(in().call({".topbar.date", "get"}), "mm/dd/yyyy");
  // Toolbar: PrevYr, NextYr, Today, PrevMo, NextMo.
  const std::vector<std::string> tools = {".toolbar.prevyr", ".toolbar.nextyr", ".toolbar.today",
                                          ".toolbar.prevmo", ".toolbar.nextmo"};
  for (std::size_t i = 1; i < tools.size(); ++i)
    EXPECT_LT(root_x(tools[i - 1]), root_x(tools[i])) << tools[i];
  // Weekday names Sun..Sat above the grid, left to right.
  for (int i = 1; i < 7; ++i)
    EXPECT_LT(root_x(".daynames.d" + std::to_string(i - 1)),
              root_x(".daynames.d" + std::to_string(i)));
  EXPECT_EQ(option(".daynames.d0", "-text"), "Sun");
  EXPECT_EQ(option(".daynames.d6", "-text"), "Sat");
}

TEST_F(MonthWindowTest, MonthCellsNumbersBlackCellsAndShading) {
  struct Case {
    const char* date;
    const char* label;
    int first_cell, days, shaded_cell;
  };
  // `first_cell` is the weekday of the 1st, counted from Sunday as 0, and the shaded cell is
  // `first_cell` + day - 1. For 3/31/2025 the 1st is a Saturday, so 6 + 31 - 1 = 36.
  const Case cases[] = {{"2/10/2015", "February 2015", 0, 28, 9},
                        {"3/31/2025", "March 2025", 6, 31, 36},
                        {"7/4/0999", "July 999", 1, 31, 4}};
  // One window runs through all the cases, so cells must change role between fills: cell 0 is 1
  // February in the first case and black in the second.
  auto w = MonthWindow::create(".");
  for (const Case& c : cases) {
    stdout_lines([&] { w->onGoToDate(c.date); });
    EXPECT_EQ(option(w->monthlabel, "-text"), c.label);
    for (int i = 0; i < mobrin::GRID_CELLS; ++i) {
      const auto& cell = w->daywidgets[i];
      // The month's cells are a half-open range. March 2025 covers cells 6 to 36, since 6 + 31 =
      // 37 is already outside.
      const bool in_month = i >= c.first_cell && i < c.first_cell + c.days;
      if (!in_month) {
        // Outside the month the label has black text on black, so a number left from another month
        // cannot be seen. Its text is therefore not checked.
        EXPECT_EQ(option(cell.frame, "-background"), "black") << c.label << " cell " << i;
        EXPECT_EQ(option(cell.label, "-background"), "black");
        EXPECT_EQ(option(cell.label, "-foreground"), "black");
      } else {
        EXPECT_EQ(option(cell.label, "-text"), std::to_string(i - c.first_cell + 1));
        EXPECT_EQ(option(cell.label, "-foreground"), "black");  // daysfg
        EXPECT_EQ(option(cell.label, "-background"), "ivory");
        // Only the frame takes the current day's colour; the label of the shaded cell stays ivory,
        // as the line above requires for every day.
        EXPECT_EQ(option(cell.frame, "-background"), i == c.shaded_cell ? "gold" : "ivory")
            << c.label << " cell " << i;
      }
    }
    // `prior_shaded_day` holds a frame path, not a cell index or a day, and must name the newly
    // shaded cell after each jump, including jumps to another month.
    EXPECT_EQ(w->prior_shaded_day, w->daywidgets[c.shaded_cell].frame);
  }
}

TEST_F(MonthWindowTest, ClickInMouseModeMovesTheShading) {
  auto w = main_on("3/14/2025");
  in().update();
  const auto& cells = w->daywidgets;
  // 14 March 2025 is cell 19; the 20th is cell 25.
  EXPECT_EQ(option(cells[19].frame, "-background"), "gold");
  auto lines = stdout_lines([&] {
    // This click goes to the label and the one below to a frame. The label lies over its frame and
    // gets its own events, so both widgets need the bindings. March starts at cell 6, which makes
    // cell 25 day 25 - 6 + 1 = 20.
    in().call({"event", "generate", cells[25].label, "<Button-1>"});
    in().update();
  });
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(w->viewdate.day(), 20);
  EXPECT_EQ(option(cells[25].frame, "-background"), "gold");
  EXPECT_EQ(option(cells[19].frame, "-background"), "ivory");

  // A single click on a black cell changes nothing and writes nothing.
  lines = stdout_lines([&] {
    // Cell 2 comes before March's first cell, 6, so it belongs to no day.
    in().call({"event", "generate", cells[2].frame, "<Button-1>"});
    in().update();
  });
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(w->viewdate.day(), 20);
  EXPECT_EQ(option(cells[25].frame, "-background"), "gold");
  EXPECT_EQ(option(cells[2].frame, "-background"), "black");
}

TEST_F(MonthWindowTest, DayCellBindingsFollowClickmode) {
  struct Case {
    const char* clickmode;
    const char* frame_sequences;  // sorted, space separated
    const char* label_sequences;
  };
  // Right click is bound in every mode, even an unknown one. Touch mode drops the double click,
  // and an unknown mode drops the left click as well.
  const Case cases[] = {
      {"mouse", "<Button-1> <Button-3> <Double-Button-1>", "<Button-1> <Button-3> <Double-Button-1>"},
      {"touch", "<Button-1> <Button-3>", "<Button-1> <Button-3>"},
      {"other", "<Button-3>", "<Button-3>"},
  };
  for (const Case& c : cases) {
    // The mode is set before the window is made, and the pass ends by closing all windows, so each
    // case checks bindings made under its own setting.
    use_settings({{"clickmode", Value(c.clickmode)}});
    auto w = MonthWindow::create(".");
    // `bind` with only a widget lists its sequences in no promised order, so they are sorted
    // before comparing. Splitting at blanks works because none of these sequences contains one.
    auto sorted = [&](const std::string& widget) {
      std::istringstream words(in().call({"bind", widget}));
      std::vector<std::string> seqs;
      for (std::string s; words >> s;) seqs.push_back(s);
      std::sort(seqs.begin(), seqs.end());
      std::string out;
      for (const auto& s : seqs) out += (out.empty() ? "" : " ") + s;
      return out;
    };
    EXPECT_EQ(sorted(w->daywidgets[10].frame), c.frame_sequences) << c.clickmode;
    EXPECT_EQ(sorted(w->daywidgets[10].label), c.label_sequences) << c.clickmode;
    // The handlers get the cell index, whatever month is shown (cell 41 is
    // outside every month, so the paste shows no popup).
    in().update();
    auto lines = stdout_lines([&] {
      in().call({"event", "generate", w->daywidgets[41].frame, "<Button-3>"});
      in().update();
    });
    EXPECT_EQ(lines, std::vector<std::string>{"Got Day RightClick 41"}) << c.clickmode;
    mobrin::close_all_month_windows();
  }
}

TEST_F(MonthWindowTest, PlainDayBackgroundFallsBackToGray) {
  // X11 Tk has no "SystemButtonFace": empty daysbg gives GRAY, with no report.
  for (const Value& daysbg : {Value(), Value("")}) {
    use_settings({{"daysbg", daysbg}});  // missing, then empty text
    std::vector<std::string> lines;
    mobrin::MonthWindowPtr w;
    lines = stdout_lines([&] { w = MonthWindow::create("."); });
    for (const auto& line : lines) EXPECT_EQ(line.find("Error in"), std::string::npos) << line;
    const int today_cell = w->viewdate.day_to_index(w->viewdate.day());
    // Today's cell carries the shading colour, so the plain background is read from another day:
    // the 1st, or the 2nd when today is the 1st.
    const int other = today_cell == w->viewdate.day_to_index(1) ? w->viewdate.day_to_index(2)
                                                                : w->viewdate.day_to_index(1);
    EXPECT_EQ(option(w->daywidgets[other].frame, "-background"), "gray80");
    EXPECT_EQ(option(w->daywidgets[other].label, "-background"), "gray80");
    mobrin::close_all_month_windows();
  }
}

TEST_F(MonthWindowTest, CurrentDayColourEmptyUsesGray) {
  // Set before the window opens, so that the shading done by `main_on` already meets the empty
  // colour. 14 March is cell 6 + 14 - 1 = 19.
  mobrin::set_current_day_color(Value(""));
  auto w = main_on("3/14/2025");
  EXPECT_EQ(option(w->daywidgets[19].frame, "-background"), "gray80");
  // An explicit shade colour is used as given.
  w->shade_current_day(Value("pink"));
  EXPECT_EQ(option(w->daywidgets[19].frame, "-background"), "pink");
}

TEST_F(MonthWindowTest, InitialWindowSizeForms) {
  struct Case {
    Value setting;
    const char* size;  // "" when no size is set
    const char* line;  // console line, "" for none
  };
  // The expected sizes belong to a 1920x1080 screen: 0.5 gives 960x540, and the pair 0.5 and 0.75
  // gives 960 wide and 0.75 * 1080 = 810 high. Text is taken as pixels. A number above 1 or text
  // without an "x" is reported and ignored, while 0 and empty text mean no size and give no
  // report.
  const Case cases[] = {
      {Value(0.5), "960x540", ""},
      {Value(Value::Sequence{Value(0.5), Value(0.75)}), "960x810", ""},
      {Value("700x500"), "700x500", ""},
      {Value(1.5), "", "Bad initwinsize setting 1.5 - ignored"},
      {Value("800"), "", "Bad initwinsize setting '800' - ignored"},
      {Value(800), "", "Bad initwinsize setting 800 - ignored"},
      {Value(0), "", ""},
      {Value(""), "", ""},
  };
  for (const Case& c : cases) {
    use_settings({{"initwinsize", c.setting}});
    // Each case gets its own toplevel, destroyed at the end, so a size set by one case cannot be
    // mistaken for the result of the next.
    const std::string top = in().new_path(".", "sized");
    in().call({"toplevel", top});
    std::vector<std::string> lines;
    lines = stdout_lines([&] { mobrin::MonthWindowClone::create(top, nullptr); });
    in().update();
    const std::string geometry = in().call({"wm", "geometry", top});
    // `wm geometry` answers as WIDTHxHEIGHT+X+Y; the part before the first plus sign is the size.
    const std::string size = geometry.substr(0, geometry.find('+'));
    if (*c.size) {
      EXPECT_EQ(size, c.size) << mobrin::repr(c.setting);
    } else {
      // With no size set the window takes whatever its contents ask for, which depends on fonts,
      // so the test only rules out the half-screen size.
      EXPECT_NE(size, "960x540") << mobrin::repr(c.setting);
    }
    const bool has_line =
        std::find(lines.begin(), lines.end(), std::string(c.line)) != lines.end();
    // For a case without a line, `has_line` looks for an empty console line, so printing a blank
    // line fails too. The loop below then rules out other text about the setting.
    EXPECT_EQ(has_line, *c.line != 0) << mobrin::repr(c.setting);
    if (!*c.line) {
      for (const auto& line : lines) EXPECT_EQ(line.find("initwinsize"), std::string::npos) << line;
    }
    in().call({"destroy", top});
  }
}

TEST(WindowSizes, PixelSizesFollowTheScreensDensity) {
  // The argument is pixels per point, as in Tk's scaling, with 72 points to the inch. 96 dots per
  // inch is factor 1; 98 would be about 1.02 but must give exactly 1.
  EXPECT_EQ(mobrin::size_factor(96.0 / 72), 1.0);
  EXPECT_EQ(mobrin::size_factor(98.0 / 72), 1.0);  // an ordinary screen keeps its pixels
  EXPECT_DOUBLE_EQ(mobrin::size_factor(192.0 / 72), 2.0);
  EXPECT_DOUBLE_EQ(mobrin::size_factor(144.0 / 72), 1.5);
  struct Case {
    const char* size;
    double factor;
    const char* scaled;  // "" for none
  };
  // Only the size is multiplied; an offset such as +10+20 is kept as written. 1200x900 doubled
  // would be 2400x1800, so both sides are cut to the 1920x1080 passed in.
  const Case cases[] = {
      {"700x500", 1.0, "700x500"},     {"700x500", 2.0, "1400x1000"},
      {"700x500", 1.5, "1050x750"},    {"700x500+10+20", 2.0, "1400x1000+10+20"},
      {"1200x900", 2.0, "1920x1080"},  // held within the screen
      {"x500", 2.0, ""},               {"700x", 2.0, ""},
      {"bigxsmall", 2.0, ""},          {"", 2.0, ""},
  };
  for (const Case& c : cases) {
    // A size that cannot be read gives no value, which `value_or` turns into the empty text used
    // in the table.
    const auto scaled = mobrin::scaled_size(c.size, c.factor, 1920, 1080);
    EXPECT_EQ(scaled.value_or(""), c.scaled) << c.size << " x" << c.factor;
  }
}

TEST_F(MonthWindowTest, SizesInPixelsGrowWithTkScaling) {
  // Tk's scaling at 192 dots per inch, as start-up sets it from Xft.dpi.
  struct Scaling {
    tk::Interp& in;
    // Read when the guard is built, before the test changes the scaling. `in` must stay declared
    // above it, because this initialiser uses it. The destructor puts the value back even when a
    // check throws or returns early, since scaling belongs to the whole interpreter.
    std::string before = in.call({"tk", "scaling"});
    ~Scaling() { in.call({"tk", "scaling", before}); }
  } scaling{in()};
  in().call({"tk", "scaling", 192.0 / 72});
  struct Case {
    Value size, minsize;
    const char* shown;
    const char* minshown;
  };
  // Fractions of the screen are already the screen's; pixels double.
  const Case cases[] = {{Value("700x500"), Value("400x300"), "1400x1000", "800 600"},
                        {Value(0.5), Value(), "960x540", "1 1"}};
  // At 192 / 72 the factor is 2, so 700x500 becomes 1400x1000 and the minimum 400x300 becomes 800
  // 600. The fraction stays at 960x540, and a missing minimum leaves Tk's own 1 1.
  for (const Case& c : cases) {
    use_settings({{"initwinsize", c.size}, {"minwinsize", c.minsize}});
    const std::string top = in().new_path(".", "dense");
    in().call({"toplevel", top});
    stdout_lines([&] { mobrin::MonthWindowClone::create(top, nullptr); });
    in().update();
    const std::string geometry = in().call({"wm", "geometry", top});
    EXPECT_EQ(geometry.substr(0, geometry.find('+')), c.shown) << mobrin::repr(c.size);
    EXPECT_EQ(in().call({"wm", "minsize", top}), c.minshown) << mobrin::repr(c.size);
    in().call({"destroy", top});
  }
}

TEST_F(MonthWindowTest, RefusedGeometriesStillOpenTheWindow) {
  use_settings({{"initwinsize", Value("1x")},
                {"minwinsize", Value("bigxsmall")},
                {"initwinposition", Value("[exec touch /tmp/mobrin-month-pwned]")}});
  ::unlink("/tmp/mobrin-month-pwned");
  std::vector<std::string> lines;
  mobrin::MonthWindowPtr w;
  lines = stdout_lines([&] { w = MonthWindow::create("."); });
  ASSERT_TRUE(w);
  EXPECT_EQ(OpenMonthWindows.size(), 1u);
  for (const char* kind : {"initwinsize", "minwinsize", "initwinposition"}) {
    const std::string head = std::string("Error in ") + kind + " setting: ";
    // `rfind(head, 0) == 0` matches only at the start of the line, so the wording after the prefix
    // is left open.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [&](const std::string& l) { return l.rfind(head, 0) == 0; }))
        << kind;
  }
  // The position is only text to be refused: the command in its brackets must not run. A file left
  // by an earlier run would spoil this check, so it is unlinked before the window opens.
  EXPECT_NE(access("/tmp/mobrin-month-pwned", F_OK), 0);

  // The same settings with valid values do take effect, which shows that the reports above came
  // from the values.
  use_settings({{"minwinsize", Value("400x300")}, {"initwinposition", Value("+40+20")}});
  const std::string top = in().new_path(".", "placed");
  in().call({"toplevel", top});
  mobrin::MonthWindowClone::create(top, nullptr);
  in().update();
  EXPECT_EQ(in().call({"wm", "minsize", top}), "400 300");
  const std::string geometry = in().call({"wm", "geometry", top});
  EXPECT_EQ(geometry.substr(geometry.find('+')), "+40+20");
}

TEST_F(MonthWindowTest, MissingDaysfontWarnsOncePerDayCell) {
  use_settings({{"daysfont", Value()}});
  auto lines = stdout_lines([&] { MonthWindow::create("."); });
  const std::string warning =
      "Warning: module mobrin_configs missing attribute \"daysfont\"; using default: None";
  // The count covers the whole grid, black cells included, and also shows that filling the days
  // does not look the font up again.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), warning), mobrin::GRID_CELLS);
}

TEST_F(MonthWindowTest, RefilledCellsLookAsInAWindowMadeOnThatDate) {
  // A fill configures only what changed since the last one. After any run
  // of page turns, jumps and day clicks, every cell must look as it does in
  // a window just made on the same date.
  auto w = main_on("2/10/2015");
  // The clone is the reference, as it has no earlier fill to build on. It is closed after each
  // comparison, so every step is checked against a new one.
  auto expect_as_fresh = [&](const std::string& step) {
    auto fresh = w->onClone();
    for (int i = 0; i < mobrin::GRID_CELLS; ++i) {
      const auto& ours = w->daywidgets[i];
      const auto& theirs = fresh->daywidgets[i];
      for (const char* opt : {"-background"})
        EXPECT_EQ(option(ours.frame, opt), option(theirs.frame, opt)) << step << " cell " << i;
      for (const char* opt : {"-background", "-foreground"})
        EXPECT_EQ(option(ours.label, opt), option(theirs.label, opt))
            << step << " cell " << i << " " << opt;
      // A black cell's text is invisible and may be anything.
      if (w->viewdate.index_to_day(i) != 0) {
        EXPECT_EQ(option(ours.label, "-text"), option(theirs.label, "-text")) << step << i;
      }
    }
    stdout_lines([&] { fresh->onQuit(); });
  };
  // Order matters, as each step starts from the date the last one left. Cell 30 is 31 March 2015,
  // cell 27 is 28 February 2015, and two steps turn the page from a 31st to a month that has only
  // 30 days.
  const std::vector<std::pair<std::string, std::function<void()>>> steps = {
      {"next month", [&] { w->onNextMonthButton(); }},
      {"click cell 30", [&] { w->set_and_shade_rel_day(30); }},
      {"previous year", [&] { w->onPrevYearButton(); }},
      {"goto 3/31/2025", [&] { w->onGoToDate("3/31/2025"); }},
      {"next month from the 31st", [&] { w->onNextMonthButton(); }},
      {"goto 2/1/2015", [&] { w->onGoToDate("2/1/2015"); }},
      {"click cell 27", [&] { w->set_and_shade_rel_day(27); }},
      {"goto 7/4/0999", [&] { w->onGoToDate("7/4/0999"); }},
      {"today", [&] { w->onTodayButton(); }},
      {"goto 12/31/9999", [&] { w->onGoToDate("12/31/9999"); }},
      {"previous month", [&] { w->onPrevMonthButton(); }},
  };
  for (const auto& [name, step] : steps) {
    stdout_lines(step);
    expect_as_fresh(name);
  }
}

TEST_F(MonthWindowTest, RefusedDayColoursAreReportedOnEveryFill) {
  // What a fill leaves out because the cell already shows it must never
  // swallow the report of a colour Tk refuses: each fill reports as the
  // first did, and the cells carry the defaults.
  use_settings({{"daysbg", Value("no-such-colour")}, {"daysfg", Value("blu")}});
  auto count = [](const std::vector<std::string>& lines, const std::string& text) {
    return std::count(lines.begin(), lines.end(), text);
  };
  const std::string bg = "Error in bg color setting: 'no-such-colour' - default used";
  const std::string fg = "Error in fg color setting: 'blu' - default used";
  mobrin::MonthWindowPtr w;
  stdout_lines([&] { w = MonthWindow::create("."); });
  // The second date changes the month and the third only the day, yet the third must report as
  // often as the others.
  for (const char* date : {"2/10/2015", "3/10/2015", "3/11/2015"}) {
    const auto lines = stdout_lines([&] { w->onGoToDate(date); });
    // Every frame and label once per fill, every day number once.
    EXPECT_EQ(count(lines, bg), 2 * mobrin::GRID_CELLS) << date;
    const int days = std::string(date).substr(0, 1) == "2" ? 28 : 31;
    EXPECT_EQ(count(lines, fg), days) << date;
    // `first + 1` is the 2nd, a day that none of the three dates shades. A refused background
    // falls back to white here, unlike an empty one, which gives gray80.
    const int first = w->viewdate.day_to_index(1);
    EXPECT_EQ(option(w->daywidgets[first + 1].label, "-background"), "white") << date;
    EXPECT_EQ(option(w->daywidgets[first + 1].label, "-foreground"), "black") << date;
  }
}
