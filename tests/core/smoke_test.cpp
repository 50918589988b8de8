#include <gtest/gtest.h>

#include "support/test_support.h"

namespace dz::test {
namespace {

TEST(Smoke, OneLine) {
  auto r = ConvertText(EntitiesOnly({{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}}));
  ASSERT_TRUE(r.ok) << (r.messages.empty() ? "" : r.messages[0]);
  EXPECT_EQ(r.zrg.size(), 922u);
}

}  // namespace
}  // namespace dz::test
