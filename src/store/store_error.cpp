/*
 * Reduces failures to a kind and a message that can be shown to the user or written to the error
 * stream. System errors become a StoreError through their errno, while caught exceptions are
 * sorted by their dynamic type.
 */
#include "store/store_error.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>
#include <typeinfo>

#include "ical/parse.h"

namespace mobrin {

std::string errno_kind(int err) {
  switch (err) {
    case ENOENT: return "FileNotFoundError";
    case EACCES:
    case EPERM: return "PermissionError";
    case EEXIST: return "FileExistsError";
    case ENOTDIR: return "NotADirectoryError";
    case EISDIR: return "IsADirectoryError";
    default: return "OSError";
  }
}

// For ENOENT the kind is "FileNotFoundError", and the path ends the message.
StoreError os_error(int err, const std::string& path) {
  return StoreError(errno_kind(err),
                    std::string(std::strerror(err)) + " (errno " + std::to_string(err) + "): " + path);
}

ErrorDetails error_details(const std::exception& e) {
  if (auto* s = dynamic_cast<const StoreError*>(&e)) return {s->kind(), s->what()};
  if (dynamic_cast<const ical::ParseError*>(&e)) return {"ParseError", e.what()};
  if (dynamic_cast<const std::bad_alloc*>(&e)) return {"MemoryError", "out of memory"};
  // This and the next two derive from std::logic_error, so they must be tested before it or they
  // would all read "InternalError".
  if (dynamic_cast<const std::out_of_range*>(&e)) return {"KeyError", e.what()};
  if (dynamic_cast<const std::invalid_argument*>(&e)) return {"ValueError", e.what()};
  if (dynamic_cast<const std::domain_error*>(&e)) return {"ValueError", e.what()};
  if (dynamic_cast<const std::system_error*>(&e)) return {"OSError", e.what()};
  if (dynamic_cast<const std::logic_error*>(&e)) return {"InternalError", e.what()};
  return {"RuntimeError", e.what()};
}

ErrorDetails current_error_details() {
  try {
    // Rethrows the exception being handled to recover its type; with none in flight, this ends the
    // program through std::terminate.
    throw;
  } catch (const std::exception& e) {
    return error_details(e);
  } catch (...) {
    return {"RuntimeError", "unknown failure"};
  }
}

void report_error(const ErrorDetails& details, const std::string& where) {
  console_err("Error in " + where + ": " + repr_error(details.kind, details.message));
}

}  // namespace mobrin
