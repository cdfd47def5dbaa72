/*
 * Exercises adding, deleting and updating events in memory and what this does to the saved text.
 * Each edit must keep three things in step: the record in EventsTable, its VEVENT inside the
 * component tree in CalendarsTable, and the dirty flag of that calendar in CalendarsDirty. Tests
 * start from two loaded fixture calendars, edit, look at the raw properties, and often call
 * reload() to prove that the written form reads back as the same texts. Records are shared
 * pointers, and the edit functions expect the stored one, not an equal copy.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "ical/text.h"
#include "ical/write.h"
#include "store/backslash.h"
#include "store/edit.h"
#include "store/identifiers.h"
#include "store/load.h"
#include "store/tables.h"
#include "store_fixture.h"

using namespace mobrin;
using namespace storetest;

namespace {

// Returns the value still escaped, as it will stand in the file. The marker for a missing property
// keeps it distinct from one with an empty value.
std::string raw(const ical::Component& c, const char* name) {
  const ical::Property* p = c.find(name);
  return p ? std::string(p->value()) : "<absent>";
}

// Keeps the order in which the properties stand and skips child components, so a test can compare
// the layout of an event.
std::vector<std::string> property_names(const ical::Component& c) {
  std::vector<std::string> out;
  for (const auto& item : c.items())
    if (auto* p = std::get_if<ical::Property>(&item)) out.emplace_back(p->name());
  return out;
}

// Builds a record as a dialog would hand it over: texts only, with veventobj and orderby left for
// add_event_data to fill in.
EventDataPtr typed(std::string uid, std::string calendar, std::string summary,
                   std::string description = "", std::string category = "") {
  auto r = std::make_shared<EventData>();
  r->uid = std::move(uid);
  r->calendar = std::move(calendar);
  r->summary = std::move(summary);
  r->description = std::move(description);
  r->category = std::move(category);
  return r;
}

class EditTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    put_fixture("basic.ics");
    put_fixture("recurring.ics");
    traced([] { parse_ics_files(); });
  }
  // The calendar as it would be saved, loaded back on its own.
  void reload() {
    // Every calendar is written back, changed or not, so the parse that follows sees the state of
    // the whole table.
    for (const auto& [name, cal] : CalendarsTable) spit(calendars / name, ical::serialize(*cal));
    // Carries the current backslash setting into the new parse, so that texts are read under the
    // rule they were written with.
    settings({{"retainLiteralBackslashes", Value(retain_literal_backslashes())}});
    traced([] { parse_ics_files(); });
  }
};

TEST_F(EditTest, AddMakesTheDayPresentAndTheRecordStored) {
  const Edate day(8, 20, 2024);
  ASSERT_FALSE(EventsTable.contains(day));
  auto rec = typed(new_unique_uid(), "basic.ics", "Party", "Bring\ncake", "fun, games");
  add_event_data(day, rec);

  ASSERT_TRUE(EventsTable.contains(day));
  EXPECT_EQ(*EventsTable.at(day).find(rec->uid), rec) << "the caller's record is the stored one";
  EXPECT_EQ(rec->orderby, Edate(3, 5, 2024)) << "orderby is today, not the event's date";
  EXPECT_TRUE(*CalendarsDirty.find("basic.ics"));
  EXPECT_FALSE(*CalendarsDirty.find("recurring.ics"));
  // basic.ics starts with two events, so the added one makes three.
  auto vevents = CalendarsTable.at("basic.ics")->children("VEVENT");
  ASSERT_EQ(vevents.size(), 3u);
  EXPECT_EQ(vevents.back(), rec->veventobj) << "added at the end of the calendar";
  const ical::Component& v = *rec->veventobj;
  EXPECT_EQ(property_names(v), (std::vector<std::string>{"UID", "SUMMARY", "DTSTART", "DTSTAMP", "CREATED",
                                                         "LAST-MODIFIED", "DESCRIPTION", "CATEGORIES"}));
  EXPECT_EQ(raw(v, "DTSTART"), "20240820");
  EXPECT_EQ(v.find("DTSTART")->param("VALUE"), "DATE");
  // The stamps are the clock's instant in UTC, as peers require.
  EXPECT_EQ(raw(v, "DTSTAMP"), icalendar_utc_datetime_now());
  EXPECT_TRUE(raw(v, "DTSTAMP").ends_with("Z"));
  EXPECT_EQ(raw(v, "CREATED"), icalendar_utc_datetime_now());
  EXPECT_EQ(raw(v, "LAST-MODIFIED"), icalendar_utc_datetime_now());
  EXPECT_EQ(raw(v, "CATEGORIES"), "fun\\, games") << "a typed comma stays inside one category";

  reload();
  // The tables are filled anew by the reload, so the record is looked up again; rec still points
  // to the old one and only lends its uid.
  const EventData& back = **EventsTable.at(day).find(rec->uid);
  EXPECT_EQ(back.summary, "Party");
  EXPECT_EQ(back.description, "Bring\ncake");
  EXPECT_EQ(back.category, "fun, games");
  EXPECT_EQ(back.orderby, Edate(3, 5, 2024));
}

TEST_F(EditTest, DeleteRemovesTheComponentAndTheEmptyDayButKeepsTheRecord) {
  const Edate day(1, 5, 2024);
  // Copied out of the table as a shared pointer, so the record outlives its removal from the day.
  EventDataPtr rec = *EventsTable.at(day).find("weekly");
  const ical::ComponentPtr component = rec->veventobj;
  // A copy of the values, not of the pointer, to compare with after the deletion.
  const EventData before = *rec;
  delete_event_data(day, rec);

  EXPECT_FALSE(EventsTable.contains(day)) << "the day had no other event";
  EXPECT_TRUE(EventsTable.contains(Edate(1, 20, 2024))) << "the moved instance stays";
  EXPECT_TRUE(*CalendarsDirty.find("recurring.ics"));
  // recurring.ics holds two events with the uid "weekly", the series on January 5 and a moved
  // instance on January 20. Only the component of the deleted record may go, so the component
  // can't be chosen by uid alone.
  EXPECT_EQ(CalendarsTable.at("recurring.ics")->children("VEVENT").size(), 1u);
  EXPECT_EQ(rec->veventobj, component) << "the record keeps its component alive";
  EXPECT_EQ(rec->summary, before.summary);
  EXPECT_EQ(rec->uid, before.uid);
  EXPECT_TRUE(component->has("RRULE"));

  // A day with another event keeps that event.
  delete_event_data(Edate(1, 10, 2024), *EventsTable.at(Edate(1, 10, 2024)).find("basic-1"));
  ASSERT_TRUE(EventsTable.contains(Edate(1, 10, 2024)));
  EXPECT_EQ(EventsTable.at(Edate(1, 10, 2024)).size(), 1u);

  // Deleting the last event leaves the calendar without VEVENT until saved.
  delete_event_data(Edate(1, 20, 2024), *EventsTable.at(Edate(1, 20, 2024)).find("weekly"));
  EXPECT_FALSE(CalendarsTable.at("recurring.ics")->has_child("VEVENT"));
}

TEST_F(EditTest, UpdateReplacesTextsAndStampAndKeepsEverythingElse) {
  const Edate day(1, 10, 2024);
  EventDataPtr rec = *EventsTable.at(day).find("basic-1");
  // Gives the event a CATEGORIES line with two values, which the update has to replace with a
  // single line holding only the typed category.
  rec->veventobj->add(ical::Property("CATEGORIES", "", "extra,more"));
  EventData typed_values;
  typed_values.summary = "Dentist moved";
  typed_values.description = "";
  typed_values.category = "care";
  typed_values.calendar = "recurring.ics";  // not used by an update
  update_event_data(day, rec, typed_values);

  EXPECT_EQ(rec->summary, "Dentist moved");
  EXPECT_EQ(rec->description, "");
  EXPECT_EQ(rec->category, "care");
  EXPECT_EQ(rec->calendar, "basic.ics");
  // Still the creation day, matching CREATED below; an update does not move the event within its
  // day's order.
  EXPECT_EQ(rec->orderby, Edate(12, 31, 2023));
  EXPECT_EQ(*EventsTable.at(day).find("basic-1"), rec);
  const ical::Component& v = *rec->veventobj;
  EXPECT_EQ(raw(v, "UID"), "basic-1");
  EXPECT_EQ(raw(v, "DTSTART"), "20240110");
  EXPECT_EQ(raw(v, "CREATED"), "20231231T080000");
  EXPECT_EQ(raw(v, "LOCATION"), "Main street");
  EXPECT_EQ(raw(v, "DTSTAMP"), icalendar_utc_datetime_now()) << "refreshed";
  EXPECT_EQ(raw(v, "LAST-MODIFIED"), icalendar_utc_datetime_now());
  EXPECT_EQ(raw(v, "DESCRIPTION"), "") << "an empty description is written as an empty value";
  EXPECT_EQ(v.find_all("CATEGORIES").size(), 1u);
  EXPECT_EQ(raw(v, "CATEGORIES"), "care");
  EXPECT_TRUE(*CalendarsDirty.find("basic.ics"));
  EXPECT_FALSE(*CalendarsDirty.find("recurring.ics"));

  // Recurrence and alarm survive an update too.
  EventDataPtr weekly = *EventsTable.at(Edate(1, 5, 2024)).find("weekly");
  // Only the summary is set; the point is that the properties and the alarm outside the typed
  // texts are left alone.
  EventData w;
  w.summary = "Sync";
  update_event_data(Edate(1, 5, 2024), weekly, w);
  EXPECT_EQ(raw(*weekly->veventobj, "RRULE"), "FREQ=WEEKLY;COUNT=10");
  EXPECT_EQ(raw(*weekly->veventobj, "DTEND"), "20240105T110000");
  EXPECT_TRUE(weekly->veventobj->has_child("VALARM"));

  reload();
  const EventData& back = **EventsTable.at(day).find("basic-1");
  EXPECT_EQ(back.description, "");
  EXPECT_EQ(back.category, "care");
  EXPECT_EQ(back.summary, "Dentist moved");
}

TEST_F(EditTest, SummaryUpdateReplacesOnlyTheSummary) {
  const Edate day(1, 10, 2024);
  EventDataPtr rec = *EventsTable.at(day).find("basic-1");
  // Raw values taken before the edit, to show afterwards that DTSTAMP and DESCRIPTION are
  // untouched; a full update would have renewed the stamp.
  const std::string stamp = raw(*rec->veventobj, "DTSTAMP");
  const std::string description = raw(*rec->veventobj, "DESCRIPTION");
  // The caller sets the record's text itself and then passes it on to be written; the checks below
  // look at the component, where semicolon and comma are escaped.
  rec->summary = "New; summary, here";
  update_event_summary(rec, rec->summary);
  EXPECT_EQ(raw(*rec->veventobj, "SUMMARY"), "New\\; summary\\, here");
  EXPECT_EQ(raw(*rec->veventobj, "DTSTAMP"), stamp);
  EXPECT_EQ(raw(*rec->veventobj, "LAST-MODIFIED"), icalendar_utc_datetime_now()) << "peers see the change";
  EXPECT_EQ(raw(*rec->veventobj, "DESCRIPTION"), description);
  EXPECT_TRUE(*CalendarsDirty.find("basic.ics"));
  reload();
  EXPECT_EQ((*EventsTable.at(day).find("basic-1"))->summary, "New; summary, here");
}

TEST_F(EditTest, PasteIsANewEventWithOnlyTheTexts) {
  EventDataPtr source = *EventsTable.at(Edate(1, 5, 2024)).find("weekly");
  // One second later than the clock used at loading, so the stamps of the paste belong to its own
  // moment and not to the source's.
  set_clock_source([] { return fixed_time(2024, 3, 5, 14, 7, 10); });
  // Takes a new uid and copies the texts, but not veventobj. That is why the rule and the alarm of
  // the weekly event do not come along.
  auto pasted = typed(new_unique_uid(), source->calendar, source->summary, source->description, source->category);
  add_event_data(Edate(2, 14, 2024), pasted);
  EXPECT_NE(pasted->uid, source->uid);
  EXPECT_NE(pasted->veventobj, source->veventobj);
  EXPECT_FALSE(pasted->veventobj->has("RRULE"));
  EXPECT_FALSE(pasted->veventobj->has_child("VALARM"));
  EXPECT_EQ(raw(*pasted->veventobj, "CREATED"), icalendar_utc_datetime_now());
  EXPECT_EQ(pasted->orderby, Edate(3, 5, 2024));
}

TEST_F(EditTest, RetainedBackslashesGoToTheFileAsEqualsFiveC) {
  settings({{"retainLiteralBackslashes", Value(true)}});
  // Parses again so that the tables are built with the setting switched on before anything is
  // added.
  traced([] { parse_ics_files(); });
  auto rec = typed(new_unique_uid(), "basic.ics", "C:\\temp\\x", "a\\b", "cat\\egory");
  add_event_data(Edate(9, 9, 2024), rec);
  EXPECT_EQ(rec->summary, "C:\\temp\\x") << "the record keeps the backslash";
  // 5C is the hexadecimal code of the backslash. Each one in the summary becomes =5C, so
  // C:\\temp\\x is written with two of them and no iCalendar escape is involved.
  EXPECT_EQ(raw(*rec->veventobj, "SUMMARY"), "C:=5Ctemp=5Cx");
  EXPECT_EQ(raw(*rec->veventobj, "DESCRIPTION"), "a=5Cb");
  // Categories take the ordinary escape instead, one backslash doubled to two, and read back as
  // one.
  EXPECT_EQ(raw(*rec->veventobj, "CATEGORIES"), "cat\\\\egory") << "no backslash transform for categories";
  rec->summary = "D:\\y";
  update_event_summary(rec, rec->summary);
  EXPECT_EQ(raw(*rec->veventobj, "SUMMARY"), "D:=5Cy");

  reload();
  const EventData& back = **EventsTable.at(Edate(9, 9, 2024)).find(rec->uid);
  EXPECT_EQ(back.summary, "D:\\y");
  EXPECT_EQ(back.description, "a\\b");
  EXPECT_EQ(back.category, "cat\\egory");
}

TEST_F(EditTest, BrokenPreconditionsThrowAndChangeNothing) {
  // The calendar nope.ics is not loaded, so there is no component tree to add the event to.
  auto stranger = typed("stranger", "nope.ics", "x");
  EXPECT_THROW(add_event_data(Edate(1, 1, 2024), stranger), std::out_of_range);
  // Here the calendar exists and only the day is wrong. Edate accepts February 30 as a key, so the
  // check that follows makes sure no such day was left in the table.
  auto bad_day = typed("bad-day", "basic.ics", "x");
  EXPECT_THROW(add_event_data(Edate(2, 30, 2024), bad_day), std::invalid_argument);
  EXPECT_FALSE(EventsTable.contains(Edate(2, 30, 2024)));

  // A record that is not the stored one: nothing changes.
  EventDataPtr stored = *EventsTable.at(Edate(1, 10, 2024)).find("basic-1");
  // Same uid and same contents but another object: the functions compare pointers, so a stale copy
  // can't change the stored event.
  auto copy = std::make_shared<EventData>(*stored);
  EXPECT_THROW(delete_event_data(Edate(1, 10, 2024), copy), std::logic_error);
  EXPECT_THROW(update_event_data(Edate(1, 10, 2024), copy, EventData{}), std::logic_error);
  // The right record under the wrong day is refused as well, even though its uid exists on the day
  // before.
  EXPECT_THROW(delete_event_data(Edate(1, 11, 2024), stored), std::logic_error);
  EXPECT_EQ(CalendarsTable.at("basic.ics")->children("VEVENT").size(), 2u);
  EXPECT_EQ(*EventsTable.at(Edate(1, 10, 2024)).find("basic-1"), stored);
  // Runs after all the failed calls, so a flag set by any of them before it threw would show here.
  for (const auto& [name, dirty] : CalendarsDirty) EXPECT_FALSE(dirty) << name;
}

}  // namespace
