// Mapped points are the doubles of the formula with every product rounded on
// its own: a machine that fuses a multiplication into the following addition
// would give other bytes.
#include <gtest/gtest.h>

#include <cmath>

#include "geom/transform.h"

namespace dz::test {
namespace {

TEST(TransformReview, ProductsAreRoundedBeforeTheyAreAdded) {
  // u·u is 1 + 2^-29 + 2^-60 exactly; rounded it loses the 2^-60, so the two
  // rounded products cancel. Fused, one of them keeps it.
  const double u = 1.0 + std::ldexp(1.0, -30);
  Transform m;
  m.a = u;
  m.c = -u;
  m.b = u;
  m.d = -u;
  Point p{u, u};
  TransformPoint(p, p, m);
  EXPECT_EQ(p.x, 0.0);
  EXPECT_EQ(p.y, 0.0);

  // The same in Compose: a' = A·a + C·b.
  Transform inner;
  inner.a = u;
  inner.b = u;
  Transform outer;
  outer.a = u;
  outer.c = -u;
  Compose(inner, outer);
  EXPECT_EQ(inner.a, 0.0);
}

}  // namespace
}  // namespace dz::test
