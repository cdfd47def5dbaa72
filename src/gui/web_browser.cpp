#include "gui/web_browser.h"

#include <cerrno>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace mobrin {

const std::string& HELPFILE() {
  static const std::string url =
      std::string("https://") + MOBRIN_HELP_HOST + "/mobrin-products/unzipped/UserGuide.html";
  return url;
}

#ifdef _WIN32
void open_web_browser(const std::string& url) {
  ShellExecuteA(nullptr, "open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}
#else
void open_web_browser(const std::string& url) {
#ifdef __APPLE__
  const char* launcher = "open";
#else
  const char* launcher = "xdg-open";
#endif
  // Everything the children need is ready before fork: after it only
  // async-signal-safe calls. The middle child exits at once so the launcher
  // is adopted by init and never lingers as a zombie of ours.
  std::string url_arg = url;
  char* const argv[] = {const_cast<char*>(launcher), url_arg.data(), nullptr};
  const pid_t child = fork();
  if (child < 0) return;
  if (child == 0) {
    if (fork() == 0) {
      execvp(launcher, argv);
      _exit(127);
    }
    _exit(0);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}
#endif

}  // namespace mobrin
