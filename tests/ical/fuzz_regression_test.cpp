// Inputs kept beside the fuzz target: every input the fuzzer ever found a
// fault with (fuzz/regressions/ical/) must now be refused cleanly or survive
// the round trip; the hand-made seeds (fuzz/seeds/ical/) must parse and
// survive it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../../fuzz/ical_roundtrip_check.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> files_in(const char* sub) {
  const fs::path dir = fs::path(MOBRIN_SOURCE_DIR) / "fuzz" / sub / "ical";
  std::vector<fs::path> files;
  if (fs::is_directory(dir))
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
        files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

TEST(FuzzInputs, FoundFaultsStayFixed) {
  const auto files = files_in("regressions");
  if (files.empty()) GTEST_SKIP() << "the fuzzer has found no fault to keep";
  for (const auto& path : files)
    EXPECT_EQ(ical_check::roundtrip_problem(testsupport::slurp(path)), "") << path.filename();
}

TEST(FuzzInputs, SeedsParseAndSurviveTheRoundTrip) {
  const auto files = files_in("seeds");
  ASSERT_FALSE(files.empty());
  for (const auto& path : files) {
    const std::string text = testsupport::slurp(path);
    EXPECT_NO_THROW(ical::parse_calendar(text)) << path.filename();
    EXPECT_EQ(ical_check::roundtrip_problem(text), "") << path.filename();
  }
}

}  // namespace
