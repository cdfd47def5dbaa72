#pragma once
// The online user guide and the system web browser.
#include <string>

namespace mobrin {

// "https://" + the build's help host + "/mobrin-products/unzipped/UserGuide.html".
const std::string& HELPFILE();

// Opens `url` in the system's web browser without a shell: the address is
// one argument of the launcher (xdg-open on Linux, open on macOS). The
// launcher runs detached; its outcome is not examined.
void open_web_browser(const std::string& url);

}  // namespace mobrin
