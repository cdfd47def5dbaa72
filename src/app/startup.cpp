#include "app/startup.h"

#include <tcl.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

#include "app/install_dir.h"
#include "app/instance_lock.h"
#include "app/mac_menu.h"
#include "app/main_window.h"
#include "app/startup_error.h"
#include "app/unreadable_popup.h"
#include "base/names.h"
#include "base/platform.h"
#include "base/trace.h"
#include "base/value.h"
#include "config/attribute_proxy.h"
#include "config/setting_keys.h"
#include "config/settings_file.h"
#include "config/settings_startup.h"
#include "gui/calendars_transfer.h"
#include "gui/desktop_notifier.h"
#include "gui/folder_watch.h"
#include "gui/import_dialog.h"
#include "gui/month_window.h"
#include "gui/save_popups.h"
#include "gui/reminder_scheduler.h"
#include "gui/shown_occurrences.h"
#include "gui/styling.h"
#include "gui/tk/command.h"
#include "gui/tk/interp.h"
#include "gui/tk/message_box.h"
#include "gui/tk/screen_scaling.h"
#include "gui/user_guide.h"
#include "gui/web_browser.h"
#include "store/default_calendar.h"
#include "store/hidden_calendars.h"
#include "store/leftovers.h"
#include "store/load.h"
#include "store/store_error.h"
#include "store/store_startup.h"

namespace mobrin {

namespace fs = std::filesystem;

namespace {

const char* const CALENDAR_LOAD_MESSAGE =
    "Error while loading calendar.\n\n"
    "Check your \"icspath\" setting in mobrin_configs first.  Then check your calendar "
    "folder's permissions, and your calendar data's validity.";

std::string failure_report(const ErrorDetails& d) {
  return "Start-up failure: " + d.kind + ": " + d.message;
}

// Settings, store set-up, install folder and Tk probe: everything before
// the calendars load. Ends in the start-up popup on failure.
void load_program(const char* argv0) {
  console_out("Welcome to Mobrin.");
  set_platform_flags();

  std::error_code ec;
  const fs::path start_dir = fs::current_path(ec);
  const fs::path program = program_path(argv0 ? argv0 : "", start_dir);
  const fs::path install_dir = fetchMyInstallDir(program);

  try {
    install_settings(load_settings(settings_folder(install_dir, start_dir)));
  } catch (const SettingsError& e) {
    startuperror(settings_failure_message(e), e.report());
  } catch (const std::exception& e) {
    const SettingsError wrapped(error_details(e).kind, e.what(),
                                (settings_folder(install_dir, start_dir) / SETTINGS_FILE_NAME).string());
    startuperror(settings_failure_message(wrapped), wrapped.report());
  }

  store_startup();
  start_hidden_calendars(settings_folder(install_dir, start_dir).string());

  MYDIR = install_dir.string();
  set_user_guide_folder(install_dir / "doc");
  HELPFILE();
  // Every data path from here on is relative to the install folder; going
  // on from anywhere else would read and write the wrong folders.
  fs::current_path(MYDIR, ec);
  if (ec)
    startuperror("Cannot change to the install folder " + MYDIR + ":\n" + ec.message(),
                 "Start-up failure: OSError: " + ec.message() + ": " + MYDIR);

  probe_tk_version();
  set_current_day_color(Configs.get(setting::currentdaycolor));
}

// The calendars that could not be read are returned; only a failure of
// the folder itself ends in the start-up popup.
std::vector<UnreadableCalendar> load_calendars() {
  try {
    remove_leftover_temp_files();
    init_default_ics_file();
    return parse_ics_files();
  } catch (...) {
    const ErrorDetails d = current_error_details();
    startuperror(calendar_load_failure_text(d), failure_report(d));
  }
}

}  // namespace

std::string calendar_load_failure_text(const ErrorDetails& d) {
  return std::string(CALENDAR_LOAD_MESSAGE) + "\n\nThe error was:\n\n" + d.kind + "\n" + d.message;
}

namespace {

void create_marker() {
  if (std::FILE* f = std::fopen(MARKER_FILE, "w")) std::fclose(f);
}

void remove_marker() { std::remove(MARKER_FILE); }

void show_about(tk::Interp& interp) {
  tk::MessageBoxSpec box;
  box.type = "ok";
  box.icon = "info";
  box.title = std::string("About ") + PROGRAM;
  box.message = std::string(PROGRAM) + " version " + version_text() + "\nSee Help for more info";
  tk::message_box(interp, box);
}

// Tcl ends the process with abort() when it cannot go on, for instance
// when memory runs out so that it cannot start its notifier thread. Then
// not even the start-up popup can be shown: the reason goes to the error
// stream and the process ends with exit status 1, its only failure status.
void tcl_cannot_go_on(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  console_err(std::string("mobrin: Tcl cannot go on: ") + text);
  std::_Exit(1);
}

// Memory running out before the main window exists: the start-up popup,
// which needs little memory now that the failed step's memory is freed.
[[noreturn]] void out_of_memory_at_startup() {
  startuperror(
      "Mobrin ran out of memory while starting.\n\nThe error was:\n\nMemoryError\nout of memory",
      "Start-up failure: MemoryError: out of memory");
}

}  // namespace

void end_tcl_failures_with_status_one() { Tcl_SetPanicProc(tcl_cannot_go_on); }

namespace {

bool importexport_on() { return Configs.has(setting::importexport) && Configs.get(setting::importexport).truthy(); }

// The lock of this install's main window: in $XDG_RUNTIME_DIR, else the
// folder of the settings file.
std::string main_window_lock_path() {
  std::error_code ec;
  return instance_lock_path(MYDIR, settings_folder(MYDIR, fs::current_path(ec)).string());
}

// What the command line's import decided about the main window.
enum class AfterImport { OpenWindow, End, Failed };

// Reads the files, runs the Import dialog over the withdrawn main window
// and says what comes next; `start` gets the first imported date.
AfterImport run_command_line_import(tk::Interp& interp, const std::vector<std::string>& files,
                                    std::optional<ViewDateManager>& start) {
  interp.try_call({"wm", "withdraw", "."});
  install_save_popups();
  std::vector<ImportSource> sources = read_import_files(".", files);
  if (sources.empty()) return AfterImport::Failed;
  const ImportDialogResult result = show_import_dialog(".", std::move(sources));
  if (!result.imported) return AfterImport::End;
  if (const auto holder = lock_holder(main_window_lock_path())) {
    console_out("The Mobrin window already open (pid " + std::to_string(*holder) +
                ") shows the imported events.");
    return AfterImport::End;
  }
  if (result.outcome.first_date) {
    ViewDateManager on;
    const Edate& d = *result.outcome.first_date;
    on.setdate(std::to_string(d.month) + "/" + std::to_string(d.day) + "/" + std::to_string(d.year));
    start = on;
  }
  interp.try_call({"wm", "deiconify", "."});
  return AfterImport::OpenWindow;
}

}  // namespace

int run_program(const char* argv0, const std::vector<std::string>& import_files) {
  end_tcl_failures_with_status_one();
  try {
    load_program(argv0);
  } catch (const std::bad_alloc&) {
    out_of_memory_at_startup();
  }

#ifdef _WIN32
  using SetContext = BOOL(WINAPI*)(HANDLE);
  if (HMODULE user32 = LoadLibraryA("user32.dll"))
    if (auto set = reinterpret_cast<SetContext>(
            GetProcAddress(user32, "SetProcessDpiAwarenessContext")))
      set(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4)));
#endif

  const std::vector<UnreadableCalendar> unreadable = load_calendars();
  // An import while a window of this install runs ends before that window
  // does: it must leave the window's marker in place.
  std::error_code marker_ec;
  const bool marker_was_there = fs::exists(MARKER_FILE, marker_ec);
  create_marker();

  {
    std::unique_ptr<tk::Interp> interp;
    try {
      interp = std::make_unique<tk::Interp>(argv0);
    } catch (const tk::TclError& e) {
      remove_marker();
      console_err(std::string("mobrin: cannot open the display: ") + e.what());
      return 1;
    } catch (const std::bad_alloc&) {
      remove_marker();
      out_of_memory_at_startup();
    }
    tk::CommandScope commands(*interp);
    if (!unreadable.empty()) {
      interp->try_call({"wm", "withdraw", "."});
      if (!ask_open_without_unreadable(*interp, unreadable)) {
        remove_marker();
        return 1;  // as a start-up failure ends
      }
      interp->try_call({"wm", "deiconify", "."});
    }
    std::optional<ViewDateManager> start;
    if (!import_files.empty()) {
      const AfterImport next = run_command_line_import(*interp, import_files, start);
      if (next != AfterImport::OpenWindow) {
        if (!marker_was_there) remove_marker();
        return next == AfterImport::Failed ? 1 : 0;
      }
    }
    // Taken by the main window, so that `mobrin FILE.ics` leaves the
    // calendars to it; a second window of the same install runs without it.
    std::unique_ptr<InstanceLock> lock;
    if (importexport_on()) lock = std::make_unique<InstanceLock>(main_window_lock_path());
    try {
      // What the main window shows on opening (today's month) is worked out
      // on another core while the window is built; nothing changes the store
      // before the window asks for it. Not sooner: once a second thread
      // runs, every getc() of the C library locks its file, and Tk's start
      // reads the X input method's compose table a character at a time.
      const auto [first, last] = month_shown(start ? *start : ViewDateManager());
      prepare_shown_occurrences(first, last);
      tk::apply_screen_scaling(*interp);
      add_calendars_transfer_buttons();
      build_main_window(start ? &*start : nullptr);
      start_folder_watch();
      start_reminders();
      fixAppleMenuBar(
          commands, ".", PROGRAM, [] { open_help(); },
          [&interp] { show_about(*interp); },
          [] {
            if (!OpenMonthWindows.empty()) OpenMonthWindows.front()->onQuit();
          });
      if (RunningOnMacOS) {
        interp->call({"wm", "withdraw", "."});
        interp->call({"raise", "."});
        tk::after_idle([](tk::Call&) { tk::Interp::current().try_call({"wm", "deiconify", "."}); });
        const std::string reopen = commands.add([](tk::Call&) { onReopen(); });
        interp->call({"interp", "alias", "", "::tk::mac::ReopenApplication", "", reopen});
      }
    } catch (...) {
      remove_marker();
      const ErrorDetails d = current_error_details();
      startuperror("Error while building the main window.\n\nThe error was:\n\n" + d.kind + "\n" +
                       d.message,
                   failure_report(d));
    }
    interp->main_loop();
    stop_reminders();
    close_desktop_notifications();
    release_main_window();
  }
  remove_marker();
  return 0;
}

}  // namespace mobrin
