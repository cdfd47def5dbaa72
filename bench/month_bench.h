#pragma once
// Shared by the month-window benchmarks: their Tk interpreter, the month
// window's settings as shipped (a window of fixed size that page turns
// reflow inside), and a main that keeps the program's trace lines out of
// the report.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <utility>

#include "base/value.h"
#include "config/attribute_proxy.h"
#include "gui/month_window.h"
#include "gui/tk/interp.h"
#include "ical/component.h"
#include "store/tables.h"

namespace benchmonth {

// The process's interpreter, made on first use with `name`.
inline tk::Interp& interp(const char* name) {
  static std::unique_ptr<tk::Interp> in;
  if (!in) in = std::make_unique<tk::Interp>(name);
  return *in;
}

// `events` all-day events in each of March and April 2025, spread over
// their days and four calendars (and six categories, with `categories`),
// filed straight into EventsTable with the VEVENT the window reads their
// times from: the month the page-turn benchmarks page through.
inline void fill_spring_2025(int events, bool categories) {
  mobrin::EventsTable.clear();
  const char* calendars[] = {"home.ics", "work.ics", "club.ics", "Birthdays.ics"};
  const char* category_names[] = {"", "work", "+blues", "_wheat", "family", "misc"};
  int serial = 0;
  for (int month : {3, 4}) {
    const int days = month == 3 ? 31 : 30;
    for (int i = 0; i < events; ++i) {
      const mobrin::Edate date(month, 1 + i % days, 2025);
      auto record = std::make_shared<mobrin::EventData>();
      record->uid = "bench-" + std::to_string(++serial);
      record->calendar = calendars[i % 4];
      if (categories) record->category = category_names[i % 6];
      record->summary = "Event " + std::to_string(i) + " with a plausible summary";
      record->orderby = date;
      char dtstart[16];
      std::snprintf(dtstart, sizeof dtstart, "2025%02d%02d", month, 1 + i % days);
      record->veventobj = std::make_shared<ical::Component>("VEVENT");
      record->veventobj->add(ical::Property("DTSTART", "VALUE=DATE", dtstart));
      mobrin::EventsTable[date].set(record->uid, record);
    }
  }
}

// Pages `window` forward and back once per iteration.
inline void page_back_and_forth(benchmark::State& state, mobrin::MonthWindow& window) {
  bool forward = true;
  for (auto _ : state) {
    if (forward)
      window.onNextMonthButton();
    else
      window.onPrevMonthButton();
    forward = !forward;
  }
}

// A background and foreground pair.
inline mobrin::Value pair(const char* bg, const char* fg) {
  return mobrin::Value(mobrin::Value::Sequence{mobrin::Value(bg), mobrin::Value(fg)});
}

// The month window's settings, followed by `extra` (colours, views).
inline void use_month_settings(mobrin::Value::Mapping extra) {
  using mobrin::Value;
  auto font = [](int size) {
    return Value(Value::Sequence{Value("DejaVu Sans"), Value(size), Value("normal")});
  };
  Value::Mapping m{
      {"rootbg", Value("#2e3440")},
      {"initwinsize", Value(Value::Sequence{Value(0.6), Value(0.75)})},
      {"controlsfont", font(10)},
      {"monthnamefont", font(12)},
      {"daynamefont", font(10)},
      {"daysbg", Value("#eceff4")},
      {"daysfg", Value("#2e3440")},
      {"daysfont", font(9)},
      {"currentdaycolor", Value("#ebcb8b")},
      {"GRAY", Value("gray80")},
      {"clickmode", Value("mouse")},
      {"buttonNarrowingFactor", Value(0)},
  };
  for (auto& kv : extra) m.push_back(std::move(kv));
  mobrin::Configs = mobrin::AttributeProxy(Value(std::move(m)), Value(), true);
  mobrin::set_current_day_color(Value("#ebcb8b"));
}

// Runs the registered benchmarks. Page turns write trace lines to standard
// output; the report goes to the original standard output and the trace to
// /dev/null.
inline int run_without_trace(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const int report_fd = dup(1);
  if (report_fd < 0 || !std::freopen("/dev/null", "w", stdout)) return 1;
  std::ofstream report("/dev/fd/" + std::to_string(report_fd));
  benchmark::ConsoleReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
  reporter.SetOutputStream(&report);
  reporter.SetErrorStream(&std::cerr);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace benchmonth
