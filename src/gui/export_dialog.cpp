/*
 * Turns a list of calendars and an optional date range into one file on disk, at a path picked in
 * Tk's save dialog. The path goes from the dialog to write_export, with the event tree built by
 * export_calendars only after a file has been picked. Cancel and failure both come back as an
 * empty string, but a failure has by then been logged and shown.
 */
#include "gui/export_dialog.h"

#include "base/names.h"
#include "base/trace.h"
#include "gui/file_dialog_folder.h"
#include "gui/styling.h"
#include "gui/tk/interp.h"
#include "gui/tk/message_box.h"
#include "store/store_error.h"

namespace mobrin {

std::string suggested_export_name(const std::vector<std::string>& calendars) {
  return calendars.size() == 1 ? calendars.front() : std::string("calendars.ics");
}

std::string export_with_save_dialog(const std::string& parent, const std::vector<std::string>& calendars,
                                    const std::optional<ExportRange>& range) {
  tk::Interp& in = tk::Interp::current();
  // Apart from the Export dialog's own title, which it may open over.
  const std::string title = std::string(PROGRAM) + ": Export to file";
  tk::Words words = {"tk_getSaveFile", "-parent", parent, "-title", title, "-initialfile",
                     suggested_export_name(calendars), "-defaultextension", ".ics", "-filetypes",
                     tk::list_obj({tk::list_obj({"iCalendar", ".ics"}), tk::list_obj({"All files", "*"})})};
  // With no folder to offer, the option is left out and Tk chooses where the dialog opens.
  if (const std::string folder = file_dialog_start_folder(); !folder.empty()) {
    words.emplace_back("-initialdir");
    words.emplace_back(folder);
  }
  const std::string path = in.call(words);
  if (path.empty()) return "";
  // Runs before the export, so the pick is remembered even when writing then fails.
  remember_file_dialog_pick(path);
  try {
    const ical::ComponentPtr tree = export_calendars(calendars, range);
    write_export(path, *tree);
    trace("Exported", std::to_string(event_count(*tree)), "events to", path);
    return path;
  } catch (const std::exception& e) {
    const ErrorDetails d = error_details(e);
    console_err("mobrin: export to " + path + " failed: " + d.message);
    tk::message_box(in, {.type = "ok",
                         .icon = "error",
                         .title = title,
                         .message = fixTkBMP("The events could not be written to\n" + path + "\n\n" + d.message),
                         .parent = parent});
    return "";
  }
}

}  // namespace mobrin
