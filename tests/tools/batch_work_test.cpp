// How the workers of a batch take their drawings.
#include <gtest/gtest.h>

#include <vector>

#include "tools/dxf2zrg/hand_out.h"

namespace dz::test {
namespace {

TEST(HandOut, LargestFirstWithinWindowsInListOrder) {
  struct Case {
    const char* what;
    std::vector<std::uint64_t> sizes;
    std::size_t window;
    std::vector<std::size_t> order;
  };
  const Case cases[] = {
      {"nothing", {}, 4, {}},
      {"one window, largest first", {10, 30, 20}, 8, {1, 2, 0}},
      {"equal sizes keep list order", {5, 7, 5, 7, 5}, 8, {1, 3, 0, 2, 4}},
      {"windows in turn", {1, 2, 3, 4, 5, 6, 7}, 3, {2, 1, 0, 5, 4, 3, 6}},
      {"a window of 0 is list order", {1, 9, 5}, 0, {0, 1, 2}},
      {"missing drawings (0) last", {0, 12, 0, 3}, 4, {1, 3, 0, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LargestFirst(c.sizes, c.window), c.order);
  }
}

}  // namespace
}  // namespace dz::test
