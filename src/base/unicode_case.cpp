/*
 * Lower-cases UTF-8 text through ICU, except that pure ASCII never reaches the mapper. One mapper
 * is opened at the first text that needs it and serves all later calls. The second function lets a
 * caller find out whether lower-casing could matter to an ASCII search at all.
 */
#include "base/unicode_case.h"

#include <unicode/ucasemap.h>

#include <cstdint>
#include <memory>
#include <stdexcept>

#include "base/ascii.h"

namespace mobrin {
namespace {

struct CaseMapCloser {
  void operator()(UCaseMap* m) const { ucasemap_close(m); }
};

UCaseMap* root_case_map() {
  // Initialised once even when threads race here; if opening throws, the next call tries again.
  static std::unique_ptr<UCaseMap, CaseMapCloser> map = [] {
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<UCaseMap, CaseMapCloser> m(ucasemap_open("", 0, &err));
    if (U_FAILURE(err)) throw std::runtime_error(std::string("case mapper: ") + u_errorName(err));
    return m;
  }();
  return map.get();
}

}  // namespace

std::string unicode_lower(std::string_view utf8) {
  if (is_ascii(utf8)) return to_lower_ascii(utf8);
  // ICU takes int32_t lengths; a third of that range leaves room for output that grows.
  if (utf8.size() > static_cast<std::size_t>(INT32_MAX / 3))
    throw std::runtime_error("text too long to lower-case");
  const auto len = static_cast<int32_t>(utf8.size());
  // Lower-casing rarely grows UTF-8 text; a small margin avoids a second pass.
  std::string out(utf8.size() + 16, '\0');
  UErrorCode err = U_ZERO_ERROR;
  int32_t n = ucasemap_utf8ToLower(root_case_map(), out.data(), static_cast<int32_t>(out.size()),
                                   utf8.data(), len, &err);
  // On overflow ICU still returns the full length needed, so the second pass gets exactly n bytes.
  if (err == U_BUFFER_OVERFLOW_ERROR) {
    out.assign(static_cast<std::size_t>(n), '\0');
    err = U_ZERO_ERROR;
    n = ucasemap_utf8ToLower(root_case_map(), out.data(), n, utf8.data(), len, &err);
  }
  if (U_FAILURE(err) && err != U_STRING_NOT_TERMINATED_WARNING)
    throw std::runtime_error(std::string("lower-casing failed: ") + u_errorName(err));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

bool may_lower_to_ascii(std::string_view text) {
  return text.find("\xC4\xB0") != std::string_view::npos ||  // U+0130
         text.find("\xE2\x84\xAA") != std::string_view::npos;  // U+212A
}

}  // namespace mobrin
