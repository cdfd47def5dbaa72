/*
 * Replaces the global settings before restarting the store, and redirects descriptor 1 itself, so
 * all of the process's standard output is silenced.
 */
#include "store_setup.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "config/attribute_proxy.h"
#include "store/store_startup.h"

namespace benchsetup {

void use_calendar_folder(const std::string& folder, int maxbackups) {
  using mobrin::Value;
  mobrin::Configs = mobrin::AttributeProxy(Value(Value::Mapping{{"icspath", Value(folder)},
                                                                {"retainLiteralBackslashes", Value(false)},
                                                                {"maxbackups", Value(maxbackups)}}),
                                           Value(), true);
  mobrin::store_startup();
}

QuietStdout::QuietStdout() : saved_(::dup(1)) {
  // Text buffered before the redirect must still reach the original output.
  std::fflush(stdout);
  const int null = ::open("/dev/null", O_WRONLY);
  ::dup2(null, 1);
  ::close(null);
}

QuietStdout::~QuietStdout() {
  // Pushes buffered trace into /dev/null before descriptor 1 is restored; later it would reach the
  // terminal.
  std::fflush(stdout);
  ::dup2(saved_, 1);
  ::close(saved_);
}

}  // namespace benchsetup
