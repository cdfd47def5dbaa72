#pragma once
// Running another program from a test (an independent reader of what the
// program wrote) and reading what it prints.
#include <string>

namespace testsupport {

// Standard output of the shell command `command`; "cannot run ..." when no
// shell could be started.
std::string command_output(const std::string& command);

// `s` as one word of a shell command, whatever it holds.
std::string shell_quoted(const std::string& s);

}  // namespace testsupport
