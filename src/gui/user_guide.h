#pragma once
// Help: with the `localhelp` setting, the user guide installed beside the
// program (its doc/ folder: the HTML made at install time, else the
// Markdown text) opened by the desktop's opener; when there is no opener
// or it fails, a window of our own shows the guide's text. Without the
// setting, the online guide's web address.
#include <filesystem>

namespace mobrin {

// The folder the guide is installed in; set at start-up (install folder +
// "doc"), and by tests.
void set_user_guide_folder(std::filesystem::path folder);
const std::filesystem::path& user_guide_folder();

// The guide file to open in `folder`: USER_GUIDE.html when there, else
// USER_GUIDE.md; empty when neither is.
std::filesystem::path installed_user_guide(const std::filesystem::path& folder);

// Whether the `localhelp` setting is on.
bool local_help_enabled();

// Help: the button, F1 and the macOS menu's help action.
void open_help();

// The window showing the guide's text (read-only, scrolled), made or raised.
void show_user_guide_text();
inline constexpr const char* USER_GUIDE_WINDOW = ".userguide";

}  // namespace mobrin
