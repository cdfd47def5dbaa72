// The full event form's rows beyond the plain form's: start, end, all day,
// zone, location, the Quick line and what the form cannot edit; and the
// reading of them into the event's fields.
#include <memory>

#include "base/trace.h"
#include "config/attribute_proxy.h"
#include "config/setting_keys.h"
#include "gui/event_dialog.h"
#include "gui/styling.h"
#include "gui/tk/interp.h"
#include "store/date_entry.h"
#include "store/identifiers.h"
#include "store/local_zone_name.h"
#include "store/quick_entry.h"
#include "store/reminder_choice.h"
#include "store/tables.h"
#include "store/zone_names.h"
#include "store/zones.h"

namespace mobrin {
namespace {

// Works on its own copy and strips newline after newline, so "Note\n\n" becomes "Note" and a text
// of nothing but newlines becomes empty. fields_from_form needs this because the form's
// description always ends in a newline.
std::string without_trailing_newlines(std::string s) {
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// The words of a calendar address or name as a person reads them.
std::string person_of(const ical::Property& p) {
  // An empty CN counts as none, so the line falls back to the address instead of showing nothing.
  if (auto cn = p.param("CN"); cn && !cn->empty()) {
    std::string name = *cn;
    // The size test keeps a name that is a single quote mark from matching as both first and last
    // character. "Team A" in quotes gives Team A without them.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    return name;
  }
  std::string value(p.value());
  // 7 is the length of "mailto:". The test is for more than 7, so a value that is just the prefix
  // is shown as it stands rather than emptied. A mixed-case prefix is not matched and stays.
  if (value.size() > 7 && (value.compare(0, 7, "mailto:") == 0 || value.compare(0, 7, "MAILTO:") == 0))
    value = value.substr(7);
  return value;
}

Timing timing_of(const EventFields& f) { return {f.all_day, f.start, f.end}; }

}  // namespace

// Needs a record: icsdata is read without a null test here, unlike in details_text.
EventFields EventDialog::initial_fields() const {
  EventFields f;
  f.summary = icsdata->summary;
  f.description = icsdata->description;
  f.category = icsdata->category;
  f.all_day = true;
  f.start.date = f.end.date = edate;
  f.zone = local_zone_name();
  return f;
}

// Called once per time row. The first call, whichever kind it is for, builds the start, end and
// all-day widgets together; later calls find `times` set and just place their own widget in the
// grid.
void EventDialog::make_time_row(const std::string& form, RowKind kind, int row) {
  tk::Interp& in = tk::Interp::current();
  if (!times) {
    times = std::make_unique<TimeFields>(form + ".start", form + ".end", form + ".allday",
                                         timing_of(start_fields));
    // On key release the entry already holds the typed character, so the handlers read the new
    // text. An edit of the start also moves the Repeat row; an edit of the end does not.
    for (const std::string& e : {times->start_date(), times->start_time()})
      in.call({"bind", e, "<KeyRelease>", add_command([this] {
                 times->on_start_changed();
                 on_start_moved();
               })});
    for (const std::string& e : {times->end_date(), times->end_time()})
      in.call({"bind", e, "<KeyRelease>", add_command([this] { times->on_end_changed(); })});
    // `zone` is tested when the box is clicked, not now, since its row may be made later or be
    // absent. The toggle runs first so that all_day() gives the new state.
    in.call({times->allday_check, "configure", "-command", add_command([this] {
               times->on_all_day_toggled();
               if (zone) zone->set_enabled(!times->all_day());
             })});
    for (const std::string& e : {times->start_date(), times->start_time(), times->end_date(),
                                 times->end_time()}) {
      style_input(e);
      style_insert_cursor(e);
    }
    trybgconfig(times->start_frame, Configs.get(setting::eventdialogbg));
    trybgconfig(times->end_frame, Configs.get(setting::eventdialogbg));
  }
  // Any kind other than Start and End places the all-day box.
  const std::string& widget = kind == RowKind::Start ? times->start_frame
                              : kind == RowKind::End ? times->end_frame
                                                     : times->allday_check;
  in.call({"grid", widget, "-row", row, "-column", 1, "-sticky", "w"});
}

void EventDialog::make_zone_row(const std::string& form, int row) {
  tk::Interp& in = tk::Interp::current();
  // An all-day event has no zone; unticking All day gives it the computer's.
  start_zone_ = start_fields.all_day ? local_zone_name() : start_fields.zone;
  // start_zone_ holds the zone's name, not the text on show: it is what fields_from_form stores
  // while the entry still reads as it did at the start.
  zone = std::make_unique<ZoneEntry>(form + ".zone", start_zone_);
  in.call({"bind", zone->entry(), "<KeyRelease>", add_command([this] { zone->on_typed(); })});
  // A few letters typed replace the name shown, to find another.
  select_all_on_focus(zone->entry(), std::nullopt);
  if (times) zone->set_enabled(!times->all_day());
  trybgconfig(zone->frame, Configs.get(setting::eventdialogbg));
  const std::string local = local_time_text();
  if (!local.empty()) {
    localtimelabel = zone->frame + ".local";
    in.call({"label", localtimelabel, "-text", local});
    in.call({"pack", localtimelabel, "-side", "left", "-padx", 6});
    style_input(localtimelabel);
  }
  in.call({"grid", zone->frame, "-row", row, "-column", 1, "-sticky", "w"});
}

void EventDialog::make_repeat_row(const std::string& form, int row) {
  tk::Interp& in = tk::Interp::current();
  // Without a parsed event both flags below are false, and the row is built from start_fields
  // alone.
  const ical::Component* event = icsdata && icsdata->veventobj ? icsdata->veventobj.get() : nullptr;
  // The row shows one rule: more, extra dates or an exclusion rule make
  // the repeat the file's own. An override's repeat is its series'.
  const bool custom = event && (event->find_all("RRULE").size() > 1 || event->find("RDATE") || event->find("EXRULE"));
  // Only the Edit role locks the row; pasting an override leaves its repeat open to change.
  const bool locked = event && form_role() == FormRole::Edit && event->find("RECURRENCE-ID");
  // The command reaches the row through the member `repeat`, which is assigned after the
  // constructor returns, so it must not run during construction.
  repeat = std::make_unique<RepeatFields>(form + ".repeat", start_fields, custom, locked,
                                          add_command([this] { repeat->on_changed(); }));
  const Value& bg = Configs.get(setting::eventdialogbg);
  for (const std::string& w : repeat->inputs()) style_input(w);
  trybgconfig(repeat->frame, bg);
  trybgconfig(repeat->frame + ".days", bg);
  for (int d = 0; d < 7; ++d) trybgconfig(repeat->frame + ".days.d" + std::to_string(d), bg);
  in.call({"grid", repeat->frame, "-row", row, "-column", 1, "-sticky", "w"});
}

void EventDialog::make_reminder_row(const std::string& form, int row) {
  tk::Interp& in = tk::Interp::current();
  // A new timed event gets the defaultreminder setting's reminder (Create
  // opens all day: the menu shows it, and it is written once the event has
  // a time).
  std::optional<ReminderLead> preset;
  // Restricted to Create, so that Paste and Edit show the reminders of their own event without the
  // setting adding one.
  if (form_role() == FormRole::Create && Configs.has(setting::defaultreminder)) {
    const Value& v = Configs.get(setting::defaultreminder);
    // The setting may be a number or a text: the integer 0 becomes "0". A value of another type
    // becomes an empty text.
    const std::string text = v.is_int() ? std::to_string(v.as_int()) : v.is_text() ? v.as_text() : "";
    preset = parse_reminder_lead(text);
    if (!preset && !v.is_unset())
      console_err("mobrin_configs: defaultreminder should be a time such as 15m, 1h, 1d or 0; no reminder is preset");
  }
  reminders = std::make_unique<ReminderFields>(form + ".reminders", start_fields, preset,
                                               add_command([this] { show_form_error(""); }),
                                               add_command([this] { reminders->add_menu("None"); }));
  // The menus are themed widgets, which take no colours.
  trybgconfig(reminders->frame, Configs.get(setting::eventdialogbg));
  in.call({"grid", reminders->frame, "-row", row, "-column", 1, "-sticky", "w"});
}

// Runs at each key in the start fields and after a Quick line. A half-typed date does not parse,
// and the Repeat row then keeps the last date it was given.
void EventDialog::on_start_moved() {
  if (!repeat || !times) return;
  if (const Parsed<Edate> start = parse_date_entry(times->texts().start_date)) repeat->on_start_changed(*start.value);
}

std::string EventDialog::local_time_text() const {
  if (form_role() != FormRole::Edit || start_fields.all_day || start_fields.zone.empty()) return "";
  if (!icsdata || !icsdata->veventobj) return "";
  // The resolver is declared outside the branch so that it is still alive when `from` is used
  // below.
  const Zone* from = nullptr;
  ZoneResolver resolver;
  if (start_fields.zone == "UTC") {
    from = &utc_zone();
  } else if (const ical::ComponentPtr* cal = CalendarsTable.find(icsdata->calendar); cal && *cal) {
    from = resolver.find(icsdata->calendar, **cal, start_fields.zone);
  }
  if (!from) return "";
  // Goes from the event's wall time to UTC and on to the computer's zone: 09:00 in a zone one hour
  // ahead of UTC is 08:00 UTC, shown as 10:00 on a computer two hours ahead.
  const WallTime start = wall_of(local_zone().from_utc(from->to_utc(civil_of(start_fields.start))));
  const WallTime end = wall_of(local_zone().from_utc(from->to_utc(civil_of(start_fields.end))));
  // An empty text makes make_zone_row leave the label out. Both ends are compared, as the zones
  // may agree at the start and differ at the end.
  if (start == start_fields.start && end == start_fields.end) return "";
  std::string text = "here: " + date_text(start.date) + " " + time_text(start) + " to ";
  // The end's date is added only when it differs from the start's, as for an event from 23:30 to
  // 00:30.
  if (!(end.date == start.date)) text += date_text(end.date) + " ";
  return text + time_text(end);
}

std::string EventDialog::details_text() const {
  if (!icsdata || !icsdata->veventobj) return "";
  const ical::Component& e = *icsdata->veventobj;
  std::string text;
  // Puts the newline before a part, and only when text is already there, so the result has none at
  // either end.
  auto add = [&text](const std::string& part) { text += (text.empty() ? "" : "\n") + part; };
  if (const ical::Property* organizer = e.find("ORGANIZER")) add("Organizer: " + person_of(*organizer));
  if (const std::size_t n = e.find_all("ATTENDEE").size())
    add(std::to_string(n) + (n == 1 ? " attendee" : " attendees"));
  if (const ical::Property* status = e.find("STATUS")) add("Status: " + std::string(status->value()));
  return fixTkBMP(text);
}

// The list has one text per input that exists, in a fixed order, so two lists taken from the same
// form compare place by place. The Quick line is included: one that does not read yet still counts
// as an edit.
std::vector<std::string> EventDialog::full_texts() const {
  if (!fullform) return {};
  tk::Interp& in = tk::Interp::current();
  std::vector<std::string> out;
  if (!quickfld.empty()) out.push_back(in.call({quickfld, "get"}));
  if (!locationfld.empty()) out.push_back(in.call({locationfld, "get"}));
  if (times) {
    const TimingTexts t = times->texts();
    for (const std::string* s : {&t.start_date, &t.start_time, &t.end_date, &t.end_time}) out.push_back(*s);
    out.push_back(t.all_day ? "all day" : "timed");
  }
  if (zone) out.push_back(zone->text());
  if (repeat) out.push_back(repeat->texts());
  if (reminders) out.push_back(reminders->texts());
  return out;
}

void EventDialog::show_form_error(const std::string& why) {
  if (errorlabel.empty()) return;
  tk::Interp::current().call({errorlabel, "configure", "-text", why});
}

std::optional<EventFields> EventDialog::fields_from_form() {
  tk::Interp& in = tk::Interp::current();
  // Starting from a copy carries through whatever the form does not show or the user did not
  // change.
  EventFields f = start_fields;
  // An input left as shown keeps the event's own text, so that a field the
  // user never touched is never rewritten.
  const CommonInputs typed = fetch_from_widgets();
  if (typed.summary != start_common_inputs.summary) f.summary = typed.summary;
  if (typed.description != start_common_inputs.description)
    f.description = without_trailing_newlines(typed.description);
  if (typed.category != start_common_inputs.category) f.category = typed.category;
  if (!locationfld.empty()) {
    const std::string location = in.call({locationfld, "get"});
    // Compared with the text as displayed: the stored one may hold characters fixTkBMP replaced,
    // and would then look edited when nobody touched it.
    if (location != fixTkBMP(start_fields.location)) f.location = location;
  }
  if (times) {
    const TimingTexts texts = times->texts();
    // With all day ticked before and now, the clock times are left out of the comparison, as they
    // play no part in such an event.
    const bool untouched = texts.all_day == start_timing_texts_.all_day &&
                           texts.start_date == start_timing_texts_.start_date &&
                           texts.end_date == start_timing_texts_.end_date &&
                           (texts.all_day || (texts.start_time == start_timing_texts_.start_time &&
                                              texts.end_time == start_timing_texts_.end_time));
    if (!untouched) {
      const Parsed<Timing> timing = read_timing(texts);
      if (!timing) {
        show_form_error(timing.reason);
        return std::nullopt;
      }
      f.all_day = timing.value->all_day;
      f.start = timing.value->start;
      f.end = timing.value->end;
    }
  }
  if (zone) {
    const std::string text = zone->text();
    std::string chosen = start_zone_;
    // Text left as shown is never parsed, so a zone name from a file that zone_from_typed would
    // not know is kept and does not block saving.
    if (text != start_zone_text_ && !zone_from_typed(text, chosen)) {
      show_form_error("Time zone: no zone is called \"" + text +
                      "\"; type a name such as Europe/Berlin, UTC or floating");
      return std::nullopt;
    }
    // All day has no zone; one kept from a file stays as it was.
    f.zone = !f.all_day ? chosen : start_fields.all_day ? start_fields.zone : std::string();
  }
  // Checks the fields as a whole, so it has to follow the timing and zone steps and come before
  // the repeat is read from them.
  if (const auto why = fields_error(f)) {
    show_form_error(*why);
    return std::nullopt;
  }
  if (repeat) {
    // The rule is read against `f`, which must already hold the final start, end and zone. A
    // non-empty error means the rule cannot be stored.
    const RepeatFields::Reading reading = repeat->read(f);
    if (!reading.error.empty()) {
      show_form_error(reading.error);
      return std::nullopt;
    }
    f.rrule = reading.rrule;
  }
  if (reminders) f.reminders = reminders->read(f);
  // Reached when every input was accepted; it removes the message of an earlier failed try.
  show_form_error("");
  return f;
}

void EventDialog::on_quick_typed() {
  tk::Interp& in = tk::Interp::current();
  // A line without a date is on the clicked day, which is what "today"
  // and weekdays count from too.
  const std::string line = in.call({quickfld, "get"});
  const QuickEntry quick = parse_quick_entry(line, edate);
  // What the line still lacks shows under the form while it is typed; the
  // fields keep what they hold until it reads.
  const bool blank = line.find_first_not_of(" \t") == std::string::npos;
  // A readable or blank line clears the message; anything else shows the parser's reason. A line
  // of spaces thus shows no error although it yields no fields.
  show_form_error(quick.fields || blank ? "" : "Quick: " + quick.error);
  if (!quick.fields || !times) return;
  // Setting the widgets from code sends no key release and does not run the box's command, so the
  // Repeat row and the zone are updated by hand. The times come first because on_start_moved reads
  // them back.
  times->set(timing_of(*quick.fields));
  on_start_moved();
  if (zone) zone->set_enabled(!quick.fields->all_day);
  // The old summary is deleted first, since inserting at 0 would put the new one in front of it.
  // Each key in a line that reads replaces the summary, including one typed by hand.
  in.call({summaryfld, "delete", 0, "end"});
  in.call({summaryfld, "insert", 0, quick.fields->summary});
}

}  // namespace mobrin
