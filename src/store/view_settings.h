#pragma once
// The four settings that choose how truthfully the calendars are shown.
// Each is false when the settings file lacks it, which keeps the simple
// behaviour: every event on its DTSTART date as written.
namespace mobrin {

struct ViewSettings {
  bool expandrepeats = false;  // a repeating event on every date it occurs
  bool spandays = false;       // an event on every day from its start to its end
  bool localzones = false;     // times converted to the computer's zone first
  bool showtimes = false;      // a timed event's cell text starts with its time

  bool any() const { return expandrepeats || spandays || localzones || showtimes; }
  bool operator==(const ViewSettings&) const = default;
};

// The four read from Configs; a missing one is false and, being optional,
// writes no warning line.
ViewSettings view_settings();

}  // namespace mobrin
