/*
 * Fills a row of Tk inputs from an event's repeat rule and turns what they show back into a rule.
 * The widgets hold the current state: frequency(), choice() and texts() ask Tk afresh, while the
 * members keep the start date and the rule as first given. The inputs run the caller's command,
 * which has to reach on_changed() for the visible parts and the line of words to follow. Both that
 * line and read() go through choice(), so a bad entry gives the same message while typing and when
 * saving.
 */
#include "gui/repeat_fields.h"

#include <algorithm>

#include "gui/styling.h"
#include "gui/tk/interp.h"
#include "ical/datetime.h"
#include "store/date_entry.h"
#include "store/locale_settings.h"

namespace mobrin {
namespace {

// Entry i + 1 belongs to RepeatFrequency i, with "None" taking index 0. The constructor adds 1 and
// frequency() takes it off, so a new entry must keep this order.
const std::vector<std::string> FREQUENCIES = {"None", "Daily", "Weekly", "Monthly", "Yearly"};
// The position in this list is cast straight to RepeatEnds, so the two must stay in the same
// order.
const std::vector<std::string> ENDS = {"no end", "until", "times:"};
constexpr std::array<const char*, 7> DAY_LABELS = {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"};
constexpr std::array<const char*, 4> UNITS = {"day", "week", "month", "year"};
// Five are enough: day 31 gives (31 - 1) / 7 = 4, the last index.
constexpr std::array<const char*, 5> ORDINALS = {"first", "second", "third", "fourth", "fifth"};
constexpr std::array<const char*, 7> DAY_NAMES = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                  "Thursday", "Friday", "Saturday"};

// True when the same weekday a week later falls outside the month. With 30 days, the 24th gives 31
// > 30 and is the last; the 23rd gives 30 and is not.
bool last_in_month(const Edate& d) { return d.day + 7 > ical::days_in_month(d.year, d.month); }

std::string date_shown(const Edate& d) {
  return std::to_string(d.month) + "/" + std::to_string(d.day) + "/" + std::to_string(d.year);
}

// Reads 1 to 9999, with spaces around it allowed: " 12 " gives 12. Empty text, "0", "-5" and "1.5"
// give nullopt, and so does "00012", since leading zeros count towards the four digits.
std::optional<int> small_number(const std::string& text) {
  const auto first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  const std::string digits = text.substr(first, last - first + 1);
  // Must come before std::stoi, which throws on text that is no number or does not fit an int.
  if (digits.size() > 4 || digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const int n = std::stoi(digits);
  return n >= 1 ? std::optional<int>(n) : std::nullopt;
}

tk::Words list_of(const std::vector<std::string>& values) {
  tk::Words words;
  for (const std::string& v : values) words.emplace_back(v);
  return words;
}

}  // namespace

RepeatFields::RepeatFields(std::string frame_, const EventFields& f, bool custom, bool locked,
                           const std::string& changed)
    : frame(std::move(frame_)), start_(f.start.date), rule_(f.rrule), custom_(custom), locked_(locked) {
  tk::Interp& in = tk::Interp::current();
  // A rule that read_repeat cannot express turns the row custom here, so from now on a custom row
  // has no initial_.
  if (rule_ && !custom_) {
    initial_ = read_repeat(*rule_, f);
    custom_ = !initial_;
  }
  // Without a readable rule the inputs still get the weekly defaults, hidden for now, so that
  // picking a frequency later shows filled fields.
  const RepeatChoice shown = initial_.value_or(default_repeat(RepeatFrequency::Weekly, start_));

  in.call({"frame", frame});
  std::vector<std::string> frequencies = FREQUENCIES;
  // Offered only when the event came in as custom. It stays in the list, so the user can return to
  // it after trying another frequency.
  if (custom_) frequencies.insert(frequencies.begin(), "Custom");
  in.call({"ttk::combobox", path("freq"), "-state", "readonly", "-width", 8, "-values",
           tk::list_obj(list_of(frequencies))});
  std::string freq_shown = "None";
  if (custom_) freq_shown = "Custom";
  else if (initial_) freq_shown = FREQUENCIES[static_cast<std::size_t>(initial_->frequency) + 1];
  in.call({path("freq"), "set", freq_shown});
  // Only the frequency box is disabled; for a locked row read() returns the stored rule whatever
  // the other inputs hold.
  if (locked_) in.call({path("freq"), "state", "disabled"});

  in.call({"label", path("everylabel"), "-text", "every"});
  in.call({"spinbox", path("every"), "-from", 1, "-to", 9999, "-width", 4});
  // A spinbox starts out holding its -from value, so without the delete an inserted 2 would stand
  // beside that 1.
  in.call({path("every"), "delete", 0, "end"});
  in.call({path("every"), "insert", 0, std::to_string(shown.every)});
  in.call({"label", path("unit"), "-text", "weeks"});
  in.call({"ttk::combobox", path("ends"), "-state", "readonly", "-width", 7, "-values", tk::list_obj(list_of(ENDS))});
  in.call({path("ends"), "current", static_cast<int>(shown.ends)});
  in.call({"entry", path("until"), "-width", 11});
  // Filled even when the repeat has no end date, so "until" starts from the event's own date.
  in.call({path("until"), "insert", 0,
           date_shown(shown.ends == RepeatEnds::OnDate ? shown.until : Edate(start_.month, start_.day, start_.year))});
  in.call({"spinbox", path("count"), "-from", 1, "-to", 9999, "-width", 4});
  in.call({path("count"), "delete", 0, "end"});
  in.call({path("count"), "insert", 0, std::to_string(shown.ends == RepeatEnds::AfterCount ? shown.count : 10)});

  in.call({"frame", path("days")});
  // From the first day of the user's week, as the month grid shows it.
  const int first_day = week_start();
  for (int i = 0; i < 7; ++i) {
    // The variables stay indexed from Sunday whatever order the boxes have. With first_day 1, i =
    // 0 gives d = 1 (Monday) and i = 6 gives d = 0 (Sunday).
    const int d = (first_day + i) % 7;
    weekday_vars_[d] = std::make_unique<tk::Variable>(in, shown.weekdays[d] ? "1" : "0");
    const std::string box = path("days") + ".d" + std::to_string(d);
    in.call({"checkbutton", box, "-text", DAY_LABELS[d], "-variable", weekday_vars_[d]->name(), "-command", changed});
    in.call({"pack", box, "-side", "left"});
  }
  in.call({"ttk::combobox", path("monthly"), "-state", "readonly", "-width", 26});
  // The labels have to be in place before an index can be selected. This call selects index 0 in
  // the new box, and the next line puts the rule's own choice there.
  set_monthly_labels();
  in.call({path("monthly"), "current", static_cast<int>(shown.monthly)});
  in.call({"label", path("words"), "-text", "", "-anchor", "w", "-justify", "left"});

  in.call({"grid", path("freq"), "-row", 0, "-column", 0, "-sticky", "w"});
  in.call({"grid", path("everylabel"), "-row", 0, "-column", 1, "-padx", tk::list_obj({4, 0})});
  in.call({"grid", path("every"), "-row", 0, "-column", 2});
  in.call({"grid", path("unit"), "-row", 0, "-column", 3, "-sticky", "w"});
  in.call({"grid", path("ends"), "-row", 0, "-column", 4, "-padx", tk::list_obj({8, 0})});
  // "until" and "count" share one cell, as "days" and "monthly" share row 1. show_parts() leaves
  // at most one of each pair visible.
  in.call({"grid", path("until"), "-row", 0, "-column", 5, "-padx", tk::list_obj({4, 0})});
  in.call({"grid", path("count"), "-row", 0, "-column", 5, "-padx", tk::list_obj({4, 0})});
  in.call({"grid", path("days"), "-row", 1, "-column", 0, "-columnspan", 6, "-sticky", "w"});
  in.call({"grid", path("monthly"), "-row", 1, "-column", 0, "-columnspan", 6, "-sticky", "w"});
  in.call({"grid", path("words"), "-row", 2, "-column", 0, "-columnspan", 6, "-sticky", "w"});

  for (const char* box : {"freq", "ends", "monthly"})
    in.call({"bind", path(box), "<<ComboboxSelected>>", changed});
  for (const char* typed : {"every", "until", "count"}) {
    in.call({"bind", path(typed), "<KeyRelease>", changed});
    // A click on a spinbox arrow releases no key, so the spinboxes need -command as well. "until"
    // is a plain entry, which has no such option.
    if (std::string(typed) != "until") in.call({path(typed), "configure", "-command", changed});
  }
  // All parts are gridded at this point; this first call hides the ones that do not apply and
  // writes the words.
  on_changed();
  initial_texts_ = texts();
}

std::vector<std::string> RepeatFields::inputs() const {
  return {path("every"), path("until"), path("count"), path("words"), path("everylabel"), path("unit")};
}

// Hidden inputs count too. The line breaks keep neighbouring values apart, so "1" then "12"
// differs from "11" then "2"; the weekday boxes need none, being one character each.
std::string RepeatFields::texts() const {
  tk::Interp& in = tk::Interp::current();
  std::string t;
  for (const char* w : {"freq", "every", "ends", "until", "count", "monthly"}) t += in.call({path(w), "get"}) + "\n";
  for (const auto& v : weekday_vars_) t += v->get();
  return t;
}

std::optional<RepeatFrequency> RepeatFields::frequency() const {
  const std::string shown = tk::Interp::current().call({path("freq"), "get"});
  for (std::size_t i = 1; i < FREQUENCIES.size(); ++i)
    if (shown == FREQUENCIES[i]) return static_cast<RepeatFrequency>(i - 1);
  return std::nullopt;  // None or Custom
}

// A label's index is the MonthlyOn value that choice() casts it to. For a start on the 29th, (29 -
// 1) / 7 = 4 gives "fifth".
void RepeatFields::set_monthly_labels() {
  std::vector<std::string> labels = {
      "on day " + std::to_string(start_.day),
      "on the " + std::string(ORDINALS[(start_.day - 1) / 7]) + " " + DAY_NAMES[weekday_of(start_)]};
  // Added only in the month's last seven days, and last in the list so that the first two indexes
  // never shift. The 25th of a 31-day month offers both "fourth" and "last".
  if (last_in_month(start_)) labels.push_back("on the last " + std::string(DAY_NAMES[weekday_of(start_)]));
  tk::Interp& in = tk::Interp::current();
  // Read before the values change, because afterwards the old text may match no label. The index
  // is kept where possible: 2 ("last") falls back to 0 when the new start has only two labels, as
  // does the -1 of an empty box.
  const int was = std::stoi(in.call({path("monthly"), "current"}));
  in.call({path("monthly"), "configure", "-values", tk::list_obj(list_of(labels))});
  in.call({path("monthly"), "current", was >= 0 && was < static_cast<int>(labels.size()) ? was : 0});
}

// Returns nullopt in two cases: no frequency the row can express, with `why` left alone, or a bad
// entry, with `why` set. Callers check frequency() first to tell them apart. `why` must not be
// null.
std::optional<RepeatChoice> RepeatFields::choice(const Edate& start, std::string* why) const {
  tk::Interp& in = tk::Interp::current();
  const auto freq = frequency();
  if (!freq) return std::nullopt;
  // Starting from the defaults keeps leftovers in a hidden end date, count or weekday box out of
  // the result, so they cannot make it differ from initial_.
  RepeatChoice c = default_repeat(*freq, start);
  const auto every = small_number(in.call({path("every"), "get"}));
  if (!every) {
    *why = "Repeat: every must be a number from 1 to 9999";
    return std::nullopt;
  }
  c.every = *every;
  if (c.frequency == RepeatFrequency::Weekly)
    for (std::size_t d = 0; d < weekday_vars_.size(); ++d) c.weekdays[d] = weekday_vars_[d]->get() == "1";
  // "current" gives -1 when nothing in the list is selected; that counts as the first choice.
  c.monthly = static_cast<MonthlyOn>(std::max(0, std::stoi(in.call({path("monthly"), "current"}))));
  c.ends = static_cast<RepeatEnds>(std::max(0, std::stoi(in.call({path("ends"), "current"}))));
  if (c.ends == RepeatEnds::OnDate) {
    const Parsed<Edate> until = parse_date_entry(in.call({path("until"), "get"}));
    if (!until) {
      *why = "Repeat: the end date: " + until.reason;
      return std::nullopt;
    }
    c.until = *until.value;
  }
  if (c.ends == RepeatEnds::AfterCount) {
    const auto count = small_number(in.call({path("count"), "get"}));
    if (!count) {
      *why = "Repeat: the number of times must be from 1 to 9999";
      return std::nullopt;
    }
    c.count = *count;
  }
  return c;
}

void RepeatFields::show_parts() {
  tk::Interp& in = tk::Interp::current();
  const auto freq = frequency();
  // Put back, a part takes the place it was gridded at.
  auto shown = [&in, this](const char* name, bool visible) {
    if (visible) in.call({"grid", path(name)});
    else in.call({"grid", "remove", path(name)});
  };
  const RepeatEnds ends = static_cast<RepeatEnds>(std::max(0, std::stoi(in.call({path("ends"), "current"}))));
  for (const char* part : {"everylabel", "every", "unit", "ends"}) shown(part, freq.has_value());
  // An empty freq equals no frequency, so "None" and "Custom" hide all the parts below as well.
  shown("until", freq && ends == RepeatEnds::OnDate);
  shown("count", freq && ends == RepeatEnds::AfterCount);
  shown("days", freq == RepeatFrequency::Weekly);
  shown("monthly", freq == RepeatFrequency::Monthly);
  if (freq) {
    const auto every = small_number(in.call({path("every"), "get"}));
    in.call({path("unit"), "configure", "-text",
             std::string(UNITS[static_cast<int>(*freq)]) + (every == 1 ? "" : "s")});
  }
}

void RepeatFields::on_changed() {
  tk::Interp& in = tk::Interp::current();
  show_parts();
  std::string words;
  // Tested first, since a locked row may also hold a custom rule or a readable one. With "None" no
  // branch applies and the words are cleared.
  if (locked_) {
    words = "one date of a repeating event: its series says how it repeats";
  } else if (in.call({path("freq"), "get"}) == "Custom") {
    words = "Custom: " + fixTkBMP(rule_.value_or(""));
  } else if (frequency()) {
    std::string why;
    const auto c = choice(start_, &why);
    // While an entry is incomplete, the reason stands in place of the words.
    words = c ? repeat_words(*c, start_) : why;
  }
  in.call({path("words"), "configure", "-text", words});
}

void RepeatFields::on_start_changed(const Edate& start) {
  if (start == start_) return;
  // A week on the old start's weekday alone moves with it.
  const int was = weekday_of(start_), now = weekday_of(start);
  int ticked = 0;
  for (const auto& v : weekday_vars_) ticked += v->get() == "1";
  // A lone Tuesday moves to Thursday with the start; Tuesday and Thursday ticked together stay as
  // they are. The old day is cleared before the new one is set, so a move by whole weeks, where
  // both are the same box, leaves it ticked.
  if (ticked == 1 && weekday_vars_[was]->get() == "1") {
    weekday_vars_[was]->set("0");
    weekday_vars_[now]->set("1");
  }
  // Set only after the old weekday was used above, and before the two calls below, which read it.
  start_ = start;
  set_monthly_labels();
  on_changed();
}

RepeatFields::Reading RepeatFields::read(const EventFields& f) const {
  if (locked_ || tk::Interp::current().call({path("freq"), "get"}) == "Custom") return {rule_, ""};
  // An empty rule with an empty error means no repeat; a failed reading has an empty rule with a
  // reason. Callers must look at the error first.
  if (!frequency()) return {std::nullopt, ""};
  std::string why;
  const auto c = choice(f.start.date, &why);
  if (!c) return {std::nullopt, why};
  // Unchanged, the rule keeps its bytes.
  if (initial_ && *c == *initial_ && rule_ && read_repeat(*rule_, f) == c) return {rule_, ""};
  // Checked before a rule is made, so a choice that does not fit the event comes back as an error
  // and no rule.
  if (auto error = repeat_error(*c, f)) return {std::nullopt, *error};
  return {rrule_value(*c, f), ""};
}

}  // namespace mobrin
