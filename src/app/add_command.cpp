#include "app/add_command.h"

#include <algorithm>
#include <cstddef>
#include <iostream>
#include <iterator>
#include <string>
#include <utility>

#include "app/console_store.h"
#include "app/echoed_word.h"
#include "base/trace.h"
#include "ical/component.h"
#include "store/builtin_vtimezone.h"
#include "store/date_entry.h"
#include "store/event_fields.h"
#include "store/identifiers.h"
#include "store/local_zone_name.h"
#include "store/new_event_calendar.h"
#include "store/queries.h"
#include "store/quick_entry.h"
#include "store/reminder_choice.h"
#include "store/repeat_rule.h"
#include "store/save.h"
#include "store/save_reporter.h"
#include "store/store_edit.h"
#include "store/tables.h"

namespace mobrin {
namespace {

// The options that take one value. A later option (a repeat, a reminder)
// is one more line here and one more field of AddRequest.
struct ValueOption {
  const char* name;
  std::optional<std::string> AddRequest::*value;
};

const ValueOption VALUE_OPTIONS[] = {
    {"--calendar", &AddRequest::calendar},
    {"--location", &AddRequest::location},
    {"--zone", &AddRequest::zone},
    {"--repeat", &AddRequest::repeat},
    {"--every", &AddRequest::every},
    {"--until", &AddRequest::until},
    {"--count", &AddRequest::count},
};

int wrong_arguments(const std::string& why) {
  console_err("mobrin: --add: " + why);
  return 2;
}

// The grammar's reason with every word it may echo shown as echoed_word
// shows it, longest first so that a word inside another is not cut twice.
std::string echoed_reason(std::string reason, std::vector<std::string> words) {
  std::sort(words.begin(), words.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const std::string& w : words) {
    const std::string shown = echoed_word(w);
    if (w.empty() || shown == w) continue;
    for (std::size_t at = reason.find(w); at != std::string::npos; at = reason.find(w, at + shown.size()))
      reason.replace(at, w.size(), shown);
  }
  return reason;
}

bool names_utc(const std::string& zone) { return zone == "UTC" || zone == "utc"; }

// The zone a timed event is written in: --zone, else the computer's by
// name when a VTIMEZONE can be made for it, else floating (shown in
// whatever zone the computer is in, which is what was typed).
std::string zone_for_event(const AddRequest& request) {
  if (request.zone) return names_utc(*request.zone) ? "UTC" : *request.zone;
  const std::string local = local_zone_name();
  if (local == "UTC" || (!local.empty() && vtimezone_for(local))) return local;
  return "";
}

// A bare file name of the calendars folder: no path of any kind.
bool is_bare_file_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

// Counts the save's popups (written to the error stream as they come), so
// that a failed backup or write ends in exit status 1.
class CountingReporter : public SaveReporter {
 public:
  void error(const std::string& title, const std::string& message) override {
    console_err(title + "\n" + message);
    ++failures;
  }
  void warning(const std::string& title, const std::string& message) override {
    console_err(title + "\n" + message);
  }
  int failures = 0;
};

// Installs a reporter for the scope of a save and restores the previous one.
class ReporterScope {
 public:
  explicit ReporterScope(SaveReporter* r) : previous_(set_save_reporter(r)) {}
  ~ReporterScope() { set_save_reporter(previous_); }
  ReporterScope(const ReporterScope&) = delete;
  ReporterScope& operator=(const ReporterScope&) = delete;

 private:
  SaveReporter* previous_;
};

// Backs up and writes calendar `name` alone, as the program's save does.
// False after a failure, which the save has reported.
bool save_calendar(const std::string& name) {
  // Only the calendar given the event is written, whatever the load did.
  for (auto& [other, dirty] : CalendarsDirty)
    if (other != name) dirty = false;
  CountingReporter reporter;
  const ReporterScope scope(&reporter);
  if (!backup_ics_files()) return false;
  generate_ics_files();
  const bool* dirty = CalendarsDirty.find(name);
  return reporter.failures == 0 && dirty && !*dirty;
}

// A whole number of 1 to 9999 written in `word`.
std::optional<int> count_word(const std::string& word) {
  if (word.empty() || word.size() > 4 || word.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const int n = std::stoi(word);
  if (n < 1) return std::nullopt;
  return n;
}

// The RRULE the repeat options give the event `f`, nullopt without
// --repeat; the reason (naming the word) when they are wrong.
struct RepeatOptions {
  std::optional<std::string> rrule;
  std::string error;
};
RepeatOptions repeat_options(const AddRequest& request, const EventFields& f) {
  if (!request.repeat) {
    for (const auto& [given, name] : {std::pair{request.every, "--every"}, {request.until, "--until"},
                                      {request.count, "--count"}})
      if (given) return {std::nullopt, std::string(name) + " needs --repeat"};
    return {};
  }
  const auto frequency = frequency_named(*request.repeat);
  if (!frequency)
    return {std::nullopt, "unknown repeat " + echoed_word(*request.repeat) + " (daily, weekly, monthly or yearly)"};
  RepeatChoice choice = default_repeat(*frequency, f.start.date);
  if (request.every) {
    const auto n = count_word(*request.every);
    if (!n) return {std::nullopt, "--every needs a number from 1 to 9999, not " + echoed_word(*request.every)};
    choice.every = *n;
  }
  if (request.until && request.count) return {std::nullopt, "--until and --count cannot both be given"};
  if (request.count) {
    const auto n = count_word(*request.count);
    if (!n) return {std::nullopt, "--count needs a number from 1 to 9999, not " + echoed_word(*request.count)};
    choice.ends = RepeatEnds::AfterCount;
    choice.count = *n;
  }
  if (request.until) {
    const auto last = parse_date_entry(*request.until);
    if (!last.value) return {std::nullopt, "--until " + echoed_word(*request.until) + ": " + last.reason};
    if (*last.value < f.start.date) return {std::nullopt, "--until " + echoed_word(*request.until) + " is before the start"};
    choice.ends = RepeatEnds::OnDate;
    choice.until = *last.value;
  }
  if (auto why = repeat_error(choice, f)) return {std::nullopt, *why};
  return {rrule_value(choice, f), ""};
}

}  // namespace

ParsedAdd parse_add_options(const std::vector<std::string>& args) {
  AddRequest request;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == "--") {
      request.words.insert(request.words.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    }
    if (!word.starts_with("--")) {
      request.words.push_back(word);
      continue;
    }
    if (word == "--remind") {
      if (i + 1 == args.size()) return {std::nullopt, word + " needs a value"};
      request.remind.push_back(args[++i]);
      continue;
    }
    const auto option = std::find_if(std::begin(VALUE_OPTIONS), std::end(VALUE_OPTIONS),
                                     [&](const ValueOption& o) { return word == o.name; });
    if (option == std::end(VALUE_OPTIONS)) return {std::nullopt, "unknown option " + echoed_word(word)};
    std::optional<std::string>& value = request.*(option->value);
    if (value) return {std::nullopt, word + " given twice"};
    if (i + 1 == args.size()) return {std::nullopt, word + " needs a value"};
    value = args[++i];
  }
  return {std::move(request), ""};
}

int run_add(const std::string& install_dir, const std::vector<std::string>& args) {
  // Standard output carries the new UID only, and a wrong argument one
  // line on the error stream: the trace is left out.
  quiet_trace(true);
  console_out_to_stderr(true);

  const ParsedAdd parsed = parse_add_options(args);
  if (!parsed.request) return wrong_arguments(parsed.error);
  const AddRequest& request = *parsed.request;
  if (request.calendar && !is_bare_file_name(*request.calendar))
    return wrong_arguments("not a file name of the calendars folder: " + echoed_word(*request.calendar));
  if (request.zone && !names_utc(*request.zone) && !vtimezone_for(*request.zone))
    return wrong_arguments("unknown zone: " + echoed_word(*request.zone));

  const QuickEntry entry = parse_quick_entry(request.words, local_today());
  if (!entry.fields) return wrong_arguments(echoed_reason(entry.error, request.words));
  EventFields fields = *entry.fields;
  if (request.location) fields.location = *request.location;
  if (!fields.all_day) fields.zone = zone_for_event(request);
  const RepeatOptions repeat = repeat_options(request, fields);
  if (!repeat.error.empty()) return wrong_arguments(repeat.error);
  fields.rrule = repeat.rrule;
  for (const std::string& word : request.remind) {
    const std::optional<ReminderLead> lead = parse_reminder_lead(word);
    if (!lead)
      return wrong_arguments("--remind needs a time before the start such as 15m, 1h, 2d, 1w or 0, not " +
                             echoed_word(word));
    fields.reminders.push_back(make_reminder(*lead, fields.summary));
  }

  if (const int status = load_for_console(install_dir, LoadFor::Editing); status != 0) return status;
  const std::vector<std::string> names = calendar_names();
  std::string calendar;
  if (request.calendar) {
    if (std::find(names.begin(), names.end(), *request.calendar) == names.end())
      return wrong_arguments("no calendar named " + echoed_word(*request.calendar));
    calendar = *request.calendar;
  } else if (const auto preferred = preferred_new_event_calendar(names)) {
    calendar = *preferred;
  } else {
    console_err("mobrin: --add: the calendars folder holds no calendar");
    return 1;
  }

  auto record = std::make_shared<EventData>();
  record->uid = new_unique_uid();
  record->calendar = calendar;
  if (!fields.all_day) ensure_vtimezone(*CalendarsTable.at(calendar), fields.zone);
  apply(StoreEdit::add(record, new_event(fields, record->uid)));
  if (!save_calendar(calendar)) {
    console_err("mobrin: --add: the event was not saved to " + calendar);
    return 1;
  }
  std::cout << record->uid << '\n';
  std::cout.flush();
  return std::cout ? 0 : 1;
}

}  // namespace mobrin
