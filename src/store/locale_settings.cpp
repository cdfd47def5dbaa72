/*
 * Reads the weekstart and localnames settings afresh on each call and turns them into a first
 * weekday and into the way dates are shown and typed. Both draw on one kept LocaleCalendar built
 * from the environment. With localnames off, the date functions fall back to the plain form the
 * caller passes in.
 */
#include "store/locale_settings.h"

#include <memory>

#include "base/ascii.h"
#include "base/trace.h"
#include "base/value.h"
#include "config/attribute_proxy.h"
#include "config/setting_keys.h"

namespace mobrin {
namespace {

// The environment's locale, made again only when the environment changes.
const LocaleCalendar& environment_calendar() {
  static std::unique_ptr<LocaleCalendar> kept;
  const std::string name = locale_from_environment();
  // Replacing the kept calendar destroys the old one, so a reference from an earlier call must not
  // be held across a change of the environment.
  if (!kept || kept->locale() != name) kept = std::make_unique<LocaleCalendar>(name);
  return *kept;
}

// The bad value last warned of: one warning per bad value, not one per page turn.
std::string& warned_week_start() {
  static std::string warned;
  return warned;
}

void warn_bad_week_start(const Value& value) {
  const std::string shown = repr(value);
  // Only the latest bad value is remembered: going from one to another and back warns three times.
  if (shown == warned_week_start()) return;
  warned_week_start() = shown;
  console_out("Warning: mobrin_configs weekstart: " + shown +
              " is not sunday, monday, saturday or locale; using sunday");
}

}  // namespace

int week_start() {
  if (!Configs.has(setting::weekstart)) return 0;
  const Value& value = Configs.get(setting::weekstart);
  if (value.is_unset()) return 0;
  // A value that is not text matches none of the names below and so ends in the warning.
  const std::string text = value.is_text() ? value.as_text() : "";
  if (iequals(text, "sunday")) return 0;
  if (iequals(text, "monday")) return 1;
  if (iequals(text, "saturday")) return 6;
  if (iequals(text, "locale")) return environment_calendar().first_weekday();
  warn_bad_week_start(value);
  return 0;
}

const LocaleCalendar* local_names_calendar() {
  if (!Configs.has(setting::localnames) || !Configs.get(setting::localnames).truthy()) return nullptr;
  return &environment_calendar();
}

std::string shown_date(const Edate& date, std::string plain) {
  if (const LocaleCalendar* calendar = local_names_calendar()) return calendar->format_date(date);
  return plain;
}

Parsed<Edate> parse_typed_date(std::string_view text, Parsed<Edate> (*plain)(std::string_view)) {
  const LocaleCalendar* calendar = local_names_calendar();
  if (!calendar) return plain(text);
  Parsed<Edate> local = calendar->parse_date(text);
  // The locale's reading wins: with a day-first short form 03/04/2026 is 3 April, and
  // parse_date_entry sees only text the locale refused.
  if (local) return local;
  if (Parsed<Edate> other = parse_date_entry(text)) return other;
  local.reason += "; or type month/day/year or year-month-day";
  return local;
}

std::string typed_date_forms(std::string plain) {
  if (const LocaleCalendar* calendar = local_names_calendar())
    return calendar->date_pattern() + ", MM/DD/YYYY or YYYY-MM-DD";
  return plain;
}

}  // namespace mobrin
