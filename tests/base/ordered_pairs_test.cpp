#include "base/ordered_pairs.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<std::string, int>>;

// A key given again keeps its first place and takes the new value; a new
// key goes to the end. Keys of another type (as settings are looked up by
// string_view) compare with the stored ones.
TEST(InsertOrReplace, ReplacesInPlaceOrAppends) {
  Pairs pairs;
  mobrin::insert_or_replace(pairs, std::string_view("b"), 1);
  mobrin::insert_or_replace(pairs, std::string("a"), 2);
  mobrin::insert_or_replace(pairs, std::string_view("b"), 3);
  mobrin::insert_or_replace(pairs, "c", 4);
  EXPECT_EQ(pairs, (Pairs{{"b", 3}, {"a", 2}, {"c", 4}}));
}

}  // namespace
