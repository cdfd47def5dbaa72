// Every input the store fuzzer found a fault with (fuzz/regressions/store/)
// must now be refused cleanly or survive load, save and load again, with
// the backslash setting off and on; so must the hand-made seeds
// (fuzz/seeds/store/, which must load) and the real calendars.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "../../fuzz/store_load_check.h"
#include "rel_support.h"

namespace {

using rel::fs::path;

std::vector<path> files_in(const path& dir) {
  std::vector<path> files;
  for (const auto& entry : rel::fs::recursive_directory_iterator(dir))
    if (entry.is_regular_file() && entry.path().extension() != ".md") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

void check_all(const std::vector<path>& files, bool must_load = false) {
  rel::Scratch scratch;
  store_check::Session session(scratch.path().string());
  rel::QuietStdout quiet;  // the store's trace lines
  std::vector<std::string> problems;
  for (const path& file : files) {
    const std::string text = rel::slurp(file);
    for (bool retain : {false, true})
      if (std::string p = session.problem(text, retain); !p.empty())
        problems.push_back(file.filename().string() + (retain ? " (retain)" : "") + ": " + p);
      else if (must_load && !session.loaded())
        problems.push_back(file.filename().string() + ": does not load, so it tests nothing");
  }
  for (const auto& p : problems) ADD_FAILURE() << p;
}

TEST(StoreFuzzRegressions, FoundInputsAndSeedsAreHandled) {
  const path fuzz = path(MOBRIN_SOURCE_DIR) / "fuzz";
  const auto seeds = files_in(fuzz / "seeds" / "store");
  ASSERT_FALSE(seeds.empty()) << "no seeds in " << fuzz / "seeds" / "store";
  check_all(seeds, true);
  check_all(files_in(fuzz / "regressions" / "store"));
}

TEST(StoreFuzzRegressions, RealCalendarsSurviveLoadSaveAndUpdate) {
  const auto files = files_in(MOBRIN_CORPUS_DIR);
  ASSERT_GT(files.size(), 100u);
  check_all(files);
}

}  // namespace
