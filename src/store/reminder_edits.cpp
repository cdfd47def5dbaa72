#include "store/reminder_edits.h"

#include <map>
#include <optional>

#include "ical/text.h"
#include "store/identifiers.h"
#include "store/store_edit.h"
#include "store/undo_history.h"

namespace mobrin {

namespace {

struct Answer {
  const DueReminder* reminder;
  std::optional<std::int64_t> snooze;  // seconds; none: dismiss
};

// The child of `copy` that stands for alarm `wanted` of `original` (the
// event the copy was made from): the one at the same place when `wanted`
// is still the same component, else the first with the same text.
ical::ComponentPtr alarm_in_copy(const ical::Component& original, const ical::Component& copy,
                                 const ical::Component& wanted) {
  const std::vector<ical::ComponentPtr> before = original.children("VALARM");
  const std::vector<ical::ComponentPtr> after = copy.children("VALARM");
  for (std::size_t i = 0; i < before.size() && i < after.size(); ++i)
    if (before[i].get() == &wanted) return after[i];
  for (std::size_t i = 0; i < before.size() && i < after.size(); ++i)
    if (ical::same_tree(*before[i], wanted)) return after[i];
  return nullptr;
}

ical::ComponentPtr alarm_with_uid(const ical::Component& vevent, const std::string& uid) {
  if (uid.empty()) return nullptr;
  for (const ical::ComponentPtr& a : vevent.children("VALARM"))
    if (const ical::Property* p = a->find("UID"); p && ical::text_unescape(p->value()) == uid) return a;
  return nullptr;
}

void acknowledge(ical::Component& valarm, UtcSeconds now) {
  valarm.replace(ical::Property("ACKNOWLEDGED", "", format_utc_moment(now)));
}

std::string uid_of(ical::Component& valarm) {
  if (const ical::Property* p = valarm.find("UID")) return ical::text_unescape(p->value());
  const std::string uid = icalendar_unique_id();
  valarm.add(ical::Property("UID", "", ical::text_escape(uid)));
  return uid;
}

ical::ComponentPtr snooze_alarm(const std::string& original_uid, const std::string& description, UtcSeconds at) {
  auto a = std::make_shared<ical::Component>("VALARM");
  a->add(ical::Property("UID", "", ical::text_escape(icalendar_unique_id())));
  a->add(ical::Property("ACTION", "", "DISPLAY"));
  a->add(ical::Property("DESCRIPTION", "", ical::text_escape(description)));
  a->add(ical::Property("TRIGGER", "VALUE=DATE-TIME", format_utc_moment(at)));
  a->add(ical::Property("RELATED-TO", "RELTYPE=SNOOZE", ical::text_escape(original_uid)));
  return a;
}

// Carries out `answer` on `copy`, a copy of `original`; false when the
// alarm is no longer there.
bool answer_in(const ical::Component& original, ical::Component& copy, const Answer& answer, UtcSeconds now) {
  const DueReminder& r = *answer.reminder;
  const ical::ComponentPtr alarm = alarm_in_copy(original, copy, *r.alarm.component);
  if (!alarm) return false;
  // A snooze alarm answers for the alarm it snoozed, and goes.
  const ical::ComponentPtr first = alarm_with_uid(copy, r.alarm.snooze_of);
  if (!r.alarm.snooze_of.empty() && first) {
    acknowledge(*first, now);
    copy.remove_child(alarm.get());
  } else {
    acknowledge(*alarm, now);
  }
  if (answer.snooze) {
    const std::string related = first ? uid_of(*first) : !r.alarm.snooze_of.empty() ? r.alarm.snooze_of : uid_of(*alarm);
    const std::string text = !r.alarm.description.empty() ? r.alarm.description : r.summary;
    copy.add_child(snooze_alarm(related, text, now + *answer.snooze));
  }
  return true;
}

// The answers grouped by event, each event changed by one edit.
std::size_t answer_all(const std::vector<Answer>& answers, UtcSeconds now) {
  std::map<EventData*, std::vector<const Answer*>> by_record;
  for (const Answer& a : answers)
    if (a.reminder->record) by_record[a.reminder->record.get()].push_back(&a);
  std::size_t done = 0;
  for (const auto& [raw, group] : by_record) {
    const EventDataPtr record = group.front()->reminder->record;
    // Deleted since, or its calendar read again: nothing to answer.
    if (!record->veventobj || !calendar_holds(record->calendar, record->veventobj.get())) continue;
    const ical::ComponentPtr original = record->veventobj;
    const ical::ComponentPtr copy = ical::deep_copy(*original);
    std::size_t here = 0;
    for (const Answer* a : group)
      if (answer_in(*original, *copy, *a, now)) ++here;
    if (here == 0) continue;
    apply(StoreEdit::replace(record, copy));
    done += here;
  }
  return done;
}

}  // namespace

bool dismiss_reminder(const DueReminder& reminder, UtcSeconds now) {
  EditStep step("Dismiss reminder");
  return answer_all({Answer{&reminder, std::nullopt}}, now) == 1;
}

bool snooze_reminder(const DueReminder& reminder, UtcSeconds now, std::int64_t seconds) {
  EditStep step("Snooze reminder");
  return answer_all({Answer{&reminder, seconds}}, now) == 1;
}

std::size_t dismiss_reminders(const std::vector<DueReminder>& reminders, UtcSeconds now) {
  EditStep step(reminders.size() == 1 ? "Dismiss reminder" : "Dismiss reminders");
  std::vector<Answer> answers;
  answers.reserve(reminders.size());
  for (const DueReminder& r : reminders) answers.push_back(Answer{&r, std::nullopt});
  return answer_all(answers, now);
}

}  // namespace mobrin
