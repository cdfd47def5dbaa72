// libFuzzer target: one calendar file through the store. Whatever loads must
// be saved and loaded again with every event's fields intact (see
// store_load_check.h). The backslash setting follows the input's length, so
// both settings are exercised without changing the input's bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <unistd.h>

#include "store_load_check.h"

namespace {

// A private folder in memory (/dev/shm when there is one), made once.
std::string make_folder() {
  std::string tmpl = std::string(std::getenv("MOBRIN_FUZZ_DIR") ? std::getenv("MOBRIN_FUZZ_DIR")
                                                                 : "/dev/shm") +
                     "/mobrin-fuzz-store-XXXXXX";
  if (!::mkdtemp(tmpl.data())) {
    tmpl = "/tmp/mobrin-fuzz-store-XXXXXX";
    if (!::mkdtemp(tmpl.data())) std::abort();
  }
  return tmpl;
}

std::string& folder() {
  static std::string f = make_folder();
  return f;
}

store_check::Session& session() {
  static store_check::Session s(folder());
  return s;
}

}  // namespace

// The store's trace lines would flood the fuzzer's output.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!std::freopen("/dev/null", "w", stdout)) std::abort();
  folder();
  std::atexit([] { ::rmdir(folder().c_str()); });  // empty: each input's file is removed after it
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string problem = session().problem(text, size % 2 == 1);
  if (!problem.empty()) {
    std::fprintf(stderr, "store load-save-load fault: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
