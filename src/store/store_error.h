#pragma once
// Failures of the calendar store. Each carries a readable kind (such as
// "FileNotFoundError" or "ParseError") and a message naming the file, and
// where it applies the line and the event, so start-up and the save popups
// can show "kind" and "message" on two lines.
#include <exception>
#include <stdexcept>
#include <string>

#include "base/trace.h"

namespace mobrin {

class StoreError : public std::runtime_error {
 public:
  StoreError(std::string kind, const std::string& message)
      : std::runtime_error(message), kind_(std::move(kind)) {}
  const std::string& kind() const { return kind_; }

 private:
  std::string kind_;
};

// An OS failure as a StoreError: the kind follows errno (FileNotFoundError,
// PermissionError, FileExistsError, NotADirectoryError, IsADirectoryError,
// else OSError) and the message reads "<strerror> (errno N): <path>".
StoreError os_error(int err, const std::string& path);
std::string errno_kind(int err);

// Kind and message of any failure the store or its callers may catch:
// StoreError and the parser's ParseError keep their own; standard
// exceptions map to ValueError, KeyError, MemoryError and so on.
ErrorDetails error_details(const std::exception& e);
// The same for the exception being handled (inside a catch block).
ErrorDetails current_error_details();

// Writes the failure report (kind, message and where it arose) to the error
// stream.
void report_error(const ErrorDetails& details, const std::string& where);

}  // namespace mobrin
