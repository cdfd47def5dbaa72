/*
 * Saves the calendars flagged in CalendarsDirty, in two passes over CalendarsTable. The backup
 * pass copies each flagged file and gives up at the first failure, because the writing pass must
 * not run unless it returned true. The writing pass handles each calendar by itself: it merges
 * outside changes, serializes the tree, replaces the file and only then clears the flag, so a
 * calendar that fails is tried again by the next save. Both passes tell the user about trouble
 * through the current save reporter.
 */
#include "store/save.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <cctype>

#include "base/ascii.h"
#include "base/names.h"
#include "base/platform.h"
#include "base/trace.h"
#include "config/attribute_proxy.h"
#include "config/setting_keys.h"
#include "ical/write.h"
#include "store/edit.h"
#include "store/calendar_properties.h"
#include "store/file_io.h"
#include "store/hidden_calendars.h"
#include "store/identifiers.h"
#include "store/save_merge.h"
#include "store/save_reporter.h"
#include "store/store_error.h"
#include "store/store_startup.h"
#include "store/tables.h"

namespace mobrin {
namespace {

// Only the messages are overridden. The inherited answers apply to the questions: a merge conflict
// cancels that calendar's save, and a file deleted on disk is written again.
class ConsoleReporter : public SaveReporter {
 public:
  void error(const std::string& title, const std::string& message) override {
    console_err(title + "\n" + message);
  }
  void warning(const std::string& title, const std::string& message) override {
    console_err(title + "\n" + message);
  }
};

ConsoleReporter console_reporter;
// Null selects console_reporter. The pointer is not owned, so an installed reporter must outlive
// its use here.
SaveReporter* current_reporter = nullptr;

std::string popup_title(const char* matter) { return std::string(PROGRAM) + ": " + matter; }

std::string with_details(const std::string& message, const ErrorDetails& d) {
  return message + "\n\nThe error was:\n\n" + d.kind + "\n" + d.message;
}

// A bool is refused explicitly, so true cannot pass as 1. The throw happens inside
// backup_calendar, so a bad setting cancels the save with a popup.
long long maxbackups_setting() {
  const Value& v = Configs.get(setting::maxbackups);
  if (!v.is_int() || v.is_bool())
    throw StoreError("TypeError", "the maxbackups setting is not a whole number: " + repr(v));
  return v.as_int();
}

// True for an empty view; is_backup_of passes slices of fixed length, so that case does not arise
// there. The unsigned char parameter keeps isdigit defined for bytes above 127.
bool all_digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// On Windows names that differ only in case mean the same file, so their backups are counted
// together.
bool same_name(std::string_view a, std::string_view b) {
  return RunningOnWindows ? iequals(a, b) : a == b;
}

const char* kSoleDescription =
    "Required sole event generated.\nTo completely remove this calendar from the GUI,\n"
    "delete its ics file from your Calendars folder.";

// The event goes into the calendar tree held in memory, not just into the file being written.
void add_sole_event(const ical::ComponentPtr& calendar, const std::string& name) {
  calendar->add_child(new_vevent(new_unique_uid() + "-" + name,
                                 std::string(PROGRAM) + "-generated event", std::nullopt,
                                 kSoleDescription, "_dark red"));
}

// One calendar's backup: prune its oldest copies, then copy it. Throws on
// any failure but a removal's, which is reported and skipped.
void backup_calendar(const std::string& folder, const std::string& backups,
                     const std::string& name) {
  const std::string source = join_path(folder, name);
  // A calendar whose file was removed while the program ran has no old
  // content to keep. Cancelling would make every later save fail too and
  // lose the calendar for good; its older backups are left as they are.
  if (path_missing(source)) {
    trace("no file to back up:", source);
    return;
  }
  std::vector<std::string> existing;
  for (const FolderEntry& e : list_folder(backups))
    if (is_backup_of(e.name, name)) existing.push_back(join_path(backups, e.name));
  // The paths share one folder and the stamp has fixed width with the year first, so descending
  // text order is newest first, as backups_to_prune expects.
  std::sort(existing.begin(), existing.end(), std::greater<>());
  // Pruning leaves room for the copy made below: with 5 backups and a setting of 3, indexes 2, 3
  // and 4 go, and the new copy brings the total back to 3.
  for (std::size_t i : backups_to_prune(existing.size(), maxbackups_setting())) {
    trace("pruning", existing[i]);
    try {
      remove_file(existing[i]);
    } catch (const std::exception& e) {
      report_error(error_details(e), "backup_ics_files");
      save_reporter().warning(
          popup_title("Pruning Error"),
          "Error while pruning file:\n\"" + existing[i] +
              "\"\n\nFile skipped, but backup/save continued.\n\nIf not deleted on next "
              "backup/save, check this file's permissions.");
    }
  }
  const std::string target = join_path(backups, backup_name(name, local_now()));
  trace("saving", source, "\n\tto", target);
  copy_file(source, target);
}

}  // namespace

SaveReporter* set_save_reporter(SaveReporter* reporter) {
  return std::exchange(current_reporter, reporter);
}

SaveReporter& save_reporter() { return current_reporter ? *current_reporter : console_reporter; }

// Each field is padded to two digits, so the stamp is always 23 characters, which is_backup_of
// counts on. 7 March 2025 at 14:05:09 gives "date250307-time140509--Work.ics" for Work.ics.
std::string backup_name(const std::string& calendar, const std::tm& t) {
  return format_local_time(t, "date%y%m%d-time%H%M%S") + "--" + calendar;
}

bool is_backup_of(const std::string& name, const std::string& calendar) {
  // "date" + 6 digits + "-time" + 6 digits + "--": 23 characters of stamp.
  constexpr std::size_t kStamp = 23;
  std::string_view n = name;
  // The exact length makes the slices below valid and keeps out calendars whose names merely end
  // alike: a backup of MyWork.ics is not one of Work.ics.
  if (n.size() != kStamp + calendar.size()) return false;
  return n.substr(0, 4) == "date" && all_digits(n.substr(4, 6)) && n.substr(10, 5) == "-time" &&
         all_digits(n.substr(15, 6)) && n.substr(21, 2) == "--" &&
         same_name(n.substr(kStamp), calendar);
}

std::vector<std::size_t> backups_to_prune(std::size_t count, long long maxbackups) {
  // N >= 1 keeps the N - 1 newest; N = -k (k >= 0) removes the k + 1 oldest.
  // Worked out without N - 1 or 1 - N where they could overflow.
  std::size_t start = 0;
  if (maxbackups >= 1) {
    // A setting of 1 starts at 0 and removes every old copy, while one larger than the count
    // removes none.
    start = std::min(count, static_cast<std::size_t>(maxbackups - 1));
  } else {
    // Negating as unsigned is defined even for the lowest long long. A setting of -2 gives 3, so
    // of 5 backups indexes 2 to 4 go; a setting of 0 gives 1, the single oldest.
    const unsigned long long oldest = 1 + (0ULL - static_cast<unsigned long long>(maxbackups));
    // The comparison comes before the cast and the subtraction, so neither can wrap.
    start = oldest >= count ? 0 : count - static_cast<std::size_t>(oldest);
  }
  std::vector<std::size_t> out;
  for (std::size_t i = start; i < count; ++i) out.push_back(i);
  return out;
}

bool backup_ics_files() {
  std::string folder;
  try {
    folder = calendars_folder();
  } catch (const std::exception& e) {
    report_error(error_details(e), "backup_ics_files");
    save_reporter().error(popup_title("Backup Error"),
                          with_details("Error creating Backup subfolder: save cancelled.", error_details(e)));
    return false;
  }
  trace("Backing up", folder);
  const std::string backups = join_path(folder, "Backups");
  if (!path_exists(backups)) {
    try {
      make_folder(backups);
    } catch (const std::exception& e) {
      const ErrorDetails d = error_details(e);
      report_error(d, "backup_ics_files");
      trace(d);
      save_reporter().error(popup_title("Backup Error"), "Error creating Backup subfolder: save cancelled.");
      return false;
    }
  }
  for (const auto& [name, calendar] : CalendarsTable) {
    // A calendar with no flag entry counts as unchanged. save_one_calendar relies on this test,
    // lowering the other flags to save one calendar alone.
    const bool* dirty = CalendarsDirty.find(name);
    if (!dirty || !*dirty) continue;
    try {
      backup_calendar(folder, backups, name);
    } catch (const std::exception& e) {
      const ErrorDetails d = error_details(e);
      report_error(d, "backup_ics_files");
      save_reporter().error(
          popup_title("Backup Error"),
          with_details("Error while backing up file \"" + name +
                           "\".\n\nSave cancelled, prior backups retained.\nSee \"Handling "
                           "Backup/Save Errors\" in \"?\" help for more details.",
                       d));
      // Stopping here matters: the writing pass would rewrite this calendar too, with no fresh
      // copy of its old content. Flags are untouched, so the next save starts over.
      return false;
    }
  }
  return true;
}

void generate_ics_files() {
  std::string folder;
  try {
    folder = calendars_folder();
  } catch (const std::exception& e) {
    report_error(error_details(e), "generate_ics_files");
    return;
  }
  trace("Generating", folder);
  for (const auto& [name, calendar] : CalendarsTable) {
    // The flag stays set when reconcile_with_disk answers false, which leaves the calendar for a
    // later save.
    bool* dirty = CalendarsDirty.find(name);
    if (!dirty || !*dirty) continue;
    // The try sits inside the loop so that one calendar's failure does not stop the others from
    // being written.
    try {
      const std::string path = join_path(folder, name);
      // Another program's change to the file is merged, never overwritten.
      if (!reconcile_with_disk(folder, name)) continue;
      // Looked up after the reconcile step, since a merge puts a new tree in the table under this
      // name.
      const ical::ComponentPtr& merged = CalendarsTable.at(name);
      // Made in the Calendars window, an empty calendar is wanted as it is.
      if (!merged->has_child("VEVENT") && !calendars_window_enabled()) add_sole_event(merged, name);
      trace("writing", path, "...");
      // The bytes written are kept as the base of the next merge: made once
      // in a buffer sized beforehand, rather than grown piece by piece (a
      // large calendar was copied over and over as the string grew).
      std::string written = ical::serialize(*merged);
      replace_file(path, written);
      *dirty = false;
      // Properties set here are an input to the merge, so they are dropped only once the file
      // holds them; if the write throws, the next merge still sees them.
      forget_calendar_properties_set_here(name);
      // Comes last because it moves the buffer away.
      remember_written(path, name, std::move(written));
    } catch (const std::exception& e) {
      const ErrorDetails d = error_details(e);
      report_error(d, "generate_ics_files");
      save_reporter().error(
          popup_title("Generate Error"),
          with_details("Error while generating file \"" + name +
                           "\".\n\nPrior version retained in Backups.\nSee \"Handling Backup/Save "
                           "Errors\" in \"?\" help for more details.",
                       d));
    }
  }
}

}  // namespace mobrin
