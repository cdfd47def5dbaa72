/*
 * Builds a row of read-only comboboxes from an event's alarms and turns the row back into alarm
 * components when the form is read. The constructor sorts the alarms: one that reminder_lead_of
 * can express gets a menu, another is only named in a label, and slots_ records both kinds in
 * their given order. read() walks slots_ first, then takes the menus that no slot owns. Menu
 * indices tie slots_, menus_ and initial_shown_ together, so menus may only be appended, not
 * removed or reordered.
 */
#include "gui/reminder_fields.h"

#include <algorithm>

#include "gui/tk/interp.h"

namespace mobrin {

namespace {

// `shown` is appended only when missing, so "None" or an offered lead does not appear twice. With
// it in the list, a user who picked something else can still go back.
std::vector<std::string> menu_values(const std::string& shown) {
  std::vector<std::string> out{"None"};
  for (ReminderLead lead : offered_reminder_leads()) out.push_back(reminder_lead_text(lead));
  // A lead written elsewhere (20 minutes) is offered as it is.
  if (std::find(out.begin(), out.end(), shown) == out.end()) out.push_back(shown);
  return out;
}

// Reverses reminder_lead_text by comparing against each offered lead. nullopt means either "None"
// or a lead outside the offered set, so the caller has to tell those two apart.
std::optional<ReminderLead> lead_of_text(const std::string& text) {
  for (ReminderLead lead : offered_reminder_leads())
    if (reminder_lead_text(lead) == text) return lead;
  return std::nullopt;
}

std::string kept_text(const ical::Component& alarm) {
  const ical::Property* action = alarm.find("ACTION");
  const std::string what = action ? std::string(action->value()) : std::string("unknown");
  return what;
}

}  // namespace

std::string reminder_menu_text(std::optional<ReminderLead> lead) {
  return lead ? reminder_lead_text(*lead) : std::string("None");
}

ReminderFields::ReminderFields(std::string frame_path, const EventFields& f, std::optional<ReminderLead> preset,
                               std::string changed, const std::string& plus_command)
    : frame(std::move(frame_path)), changed_(std::move(changed)), preset_(preset) {
  tk::Interp& in = tk::Interp::current();
  in.call({"frame", frame});
  std::vector<std::string> kept;
  for (const ical::ComponentPtr& alarm : f.reminders) {
    Slot slot{alarm, reminder_lead_of(*alarm), 0};
    if (slot.lead) {
      // The index is taken before add_menu appends, so it is the position the new menu will get. A
      // slot without a lead keeps menu 0, which means nothing there: test `lead` before using
      // `menu`.
      slot.menu = menus_.size();
      add_menu(reminder_lead_text(*slot.lead));
    } else {
      kept.push_back(kept_text(*alarm));
    }
    slots_.push_back(slot);
  }
  // An event whose alarms are all of the kept kind still gets one menu, showing "None": the preset
  // applies only when the event has no alarms at all.
  if (menus_.empty()) add_menu(reminder_menu_text(f.reminders.empty() ? preset : std::nullopt));
  for (const std::string& m : menus_) initial_shown_.push_back(in.call({m, "get"}));
  // A preset is a change the user sees and can undo by picking None.
  if (f.reminders.empty() && preset) initial_shown_.front() = "None";
  const std::string plus = frame + ".plus";
  in.call({"button", plus, "-text", "+", "-padx", 4, "-pady", 0, "-command", plus_command});
  in.call({"pack", plus, "-side", "left", "-padx", tk::list_obj({4, 0})});
  if (!kept.empty()) {
    std::string text = "also kept: ";
    for (std::size_t i = 0; i < kept.size(); ++i) text += (i ? ", " : "") + kept[i] + " alarm";
    in.call({"label", frame + ".kept", "-text", text});
    in.call({"pack", frame + ".kept", "-side", "left", "-padx", tk::list_obj({8, 0})});
  }
}

void ReminderFields::add_menu(const std::string& shown) {
  tk::Interp& in = tk::Interp::current();
  const std::string menu = frame + ".r" + std::to_string(menus_.size());
  tk::Words values;
  for (const std::string& v : menu_values(shown)) values.emplace_back(v);
  in.call({"ttk::combobox", menu, "-state", "readonly", "-width", 18, "-values", tk::list_obj(values)});
  in.call({menu, "set", shown});
  if (!changed_.empty()) in.call({"bind", menu, "<<ComboboxSelected>>", changed_});
  // During construction "+" does not exist yet and menus simply line up from the left. Later ones
  // are packed before it, so "+" stays to the right of the last menu.
  if (in.exists(frame + ".plus")) in.call({"pack", menu, "-side", "left", "-before", frame + ".plus"});
  else in.call({"pack", menu, "-side", "left"});
  menus_.push_back(menu);
}

// One line per menu, so adding a menu alters the result even while it shows "None".
std::string ReminderFields::texts() const {
  tk::Interp& in = tk::Interp::current();
  std::string out;
  for (const std::string& m : menus_) out += in.call({m, "get"}) + "\n";
  return out;
}

std::vector<ical::ComponentPtr> ReminderFields::read(const EventFields& f) const {
  tk::Interp& in = tk::Interp::current();
  std::vector<ical::ComponentPtr> out;
  std::vector<bool> used(menus_.size(), false);
  auto lead_in = [&](std::size_t menu) {
    const std::string text = in.call({menus_[menu], "get"});
    if (text == "None") return std::optional<ReminderLead>();
    if (const auto lead = lead_of_text(text)) return lead;
    // A lead the menus do not offer, shown as the file had it.
    for (const Slot& s : slots_)
      if (s.lead && s.menu == menu) return s.lead;
    return std::optional<ReminderLead>();
  };
  // For alarms 10 minutes, EMAIL, 1 hour the slots use menu 0, no menu, menu 1. Setting menu 0 to
  // None and leaving the rest gives back the EMAIL and 1 hour components themselves, in that
  // order.
  for (const Slot& s : slots_) {
    if (!s.lead) {
      out.push_back(s.alarm);
      continue;
    }
    // Marked even when the menu now says None; otherwise the second loop would take it for an
    // added one.
    used[s.menu] = true;
    if (in.call({menus_[s.menu], "get"}) == initial_shown_[s.menu]) {
      out.push_back(s.alarm);
      continue;
    }
    if (const auto lead = lead_in(s.menu)) out.push_back(make_reminder(*lead, f.summary));
  }
  for (std::size_t m = 0; m < menus_.size(); ++m) {
    if (used[m]) continue;
    // The preset is for timed events: an all-day one does not take it unless picked.
    const bool preset_untouched = m == 0 && slots_.empty() && preset_ &&
                                  in.call({menus_[m], "get"}) == reminder_menu_text(preset_);
    if (preset_untouched && f.all_day) continue;
    if (const auto lead = lead_in(m)) out.push_back(make_reminder(*lead, f.summary));
  }
  return out;
}

}  // namespace mobrin
