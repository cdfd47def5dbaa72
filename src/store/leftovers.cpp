/*
 * Finds temporary files left by processes that have ended, in the calendars folder and its Backups
 * folder, and deletes them. The file's name gives both the owner's pid and an inner name; a file
 * goes only when the inner name fits the folder, the pid belongs to no process and the entry is a
 * regular file. Failures are caught per file and per folder, so one of them does not stop the
 * rest.
 */
#include "store/leftovers.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "base/platform.h"
#include "base/trace.h"
#include "store/file_io.h"
#include "store/save.h"
#include "store/store_error.h"
#include "store/store_startup.h"

namespace mobrin {
namespace {

bool ends_with_ics(std::string_view name) {
  if (name.size() < 4) return false;
  std::string_view ext = name.substr(name.size() - 4);
  if (!RunningOnWindows) return ext == ".ics";
  return (ext[0] == '.') && (ext[1] | 0x20) == 'i' && (ext[2] | 0x20) == 'c' && (ext[3] | 0x20) == 's';
}

// The pid of a temporary file's name ".<inner>.tmp<digits>", with `inner`
// set; 0 when the name has another form.
pid_t temp_owner(std::string_view name, std::string_view& inner) {
  if (name.size() < 2 || name[0] != '.') return 0;
  const std::size_t tmp = name.rfind(".tmp");
  if (tmp == std::string_view::npos || tmp < 2) return 0;
  // In ".work.ics.tmp1234" the ".tmp" is at 9, so the digits are "1234" and inner becomes
  // "work.ics".
  const std::string_view digits = name.substr(tmp + 4);
  // Nine digits fit a 32-bit pid_t, and without a leading zero the pid is at least 1; kill() would
  // take 0 for the caller's own process group.
  if (digits.empty() || digits.size() > 9 || digits[0] == '0') return 0;
  pid_t pid = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + (c - '0');
  }
  inner = name.substr(1, tmp - 1);
  return pid;
}

// Reading inner[0] needs a name that is not empty: temp_owner and the length test in
// is_backup_name see to that.
bool is_calendar_name(std::string_view inner) { return inner[0] != '.' && ends_with_ics(inner); }

bool is_backup_name(std::string_view inner) {
  constexpr std::size_t kStamp = 23;  // "date" 6 digits "-time" 6 digits "--"
  if (inner.size() <= kStamp) return false;
  // "date240305-time090700--work.ics" leaves "work.ics".
  const std::string calendar(inner.substr(kStamp));
  return is_calendar_name(calendar) && is_backup_of(std::string(inner), calendar);
}

// Only a process that certainly no longer exists owns nothing; EPERM means
// it exists under another user.
bool process_is_gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

void remove_in(const std::string& folder, bool (*inner_matches)(std::string_view)) {
  std::vector<FolderEntry> entries;
  try {
    entries = list_folder(folder);
  } catch (const std::exception&) {
    return;  // no such folder yet: nothing was left there
  }
  for (const FolderEntry& e : entries) {
    std::string_view inner;
    const pid_t pid = temp_owner(e.name, inner);
    if (pid == 0 || pid == ::getpid() || !inner_matches(inner) || !process_is_gone(pid)) continue;
    const std::string path = join_path(folder, e.name);
    struct stat st;
    // lstat looks at the entry itself, so a symbolic link is left alone even when it points to a
    // plain file.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    trace("removing leftover temporary file", path);
    try {
      remove_file(path);
    } catch (const std::exception& err) {
      trace("could not remove", path, error_details(err));
    }
  }
}

}  // namespace

void remove_leftover_temp_files() {
  try {
    const std::string folder = calendars_folder();
    remove_in(folder, is_calendar_name);
    remove_in(join_path(folder, "Backups"), is_backup_name);
  } catch (const std::exception& e) {
    trace("leftover temporary files not checked:", error_details(e));
  }
}

}  // namespace mobrin
