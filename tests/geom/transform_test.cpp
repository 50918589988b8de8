// Affine transformations: the order in which steps are appended.
#include "geom/transform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace dz {
namespace {

Point Map(const Transform& m, double x, double y) {
  Point p{x, y};
  TransformPoint(p, p, m);
  return p;
}

TEST(Transform, StepsApplyAfterTheExistingMapping) {
  Transform m;
  SetIdentity(m);
  EXPECT_EQ(Map(m, 3, 4).x, 3.0);
  EXPECT_EQ(Map(m, 3, 4).y, 4.0);

  Scale(m, 2, 3);
  Translate(m, 10, 0);
  EXPECT_EQ(Map(m, 1, 1).x, 12.0);  // the translation is not scaled
  EXPECT_EQ(Map(m, 1, 1).y, 3.0);
}

TEST(Transform, RotationIsCounterClockwiseAndNotRounded) {
  Transform m;
  SetIdentity(m);
  Rotate(m, 3.141592653589793 / 2);
  Point p = Map(m, 1, 0);
  EXPECT_EQ(p.x, std::cos(3.141592653589793 / 2));
  EXPECT_NE(p.x, 0.0);
  EXPECT_EQ(p.y, 1.0);
}

TEST(Transform, ShearAndMirrors) {
  Transform m;
  SetIdentity(m);
  ShearX(m, 1.0);
  EXPECT_EQ(Map(m, 0, 1).x, 1.0);
  EXPECT_EQ(Map(m, 0, 1).y, 1.0);
  EXPECT_EQ(Map(m, 1, 0).x, 1.0);
  EXPECT_EQ(Map(m, 1, 0).y, 0.0);

  SetIdentity(m);
  Translate(m, 2, 5);
  MirrorY(m);
  EXPECT_EQ(m.f, -5.0);  // the y translation is negated too
  EXPECT_EQ(Map(m, 1, 1).y, -6.0);
  MirrorX(m);
  EXPECT_EQ(Map(m, 1, 1).x, -3.0);
}

TEST(Transform, ComposeAppliesTheOuterMappingLast) {
  Transform move, scale;
  SetIdentity(move);
  Translate(move, 1, 0);
  SetIdentity(scale);
  Scale(scale, 2, 2);

  Transform m = move;
  Compose(m, scale);
  EXPECT_EQ(Map(m, 0, 0).x, 2.0);
  m = scale;
  Compose(m, move);
  EXPECT_EQ(Map(m, 0, 0).x, 1.0);
}

TEST(Transform, TransformPointInPlaceUsesTheSourceValues) {
  Transform m{0, 1, -1, 0, 0, 0};  // quarter turn
  Point p{2, 3};
  TransformPoint(p, p, m);
  EXPECT_EQ(p.x, -3.0);
  EXPECT_EQ(p.y, 2.0);
}

// Mapped points are the doubles of the formula with every product rounded on
// its own: a machine that fuses a multiplication into the following addition
// would give other bytes.

TEST(Transform, ProductsAreRoundedBeforeTheyAreAdded) {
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
}  // namespace dz
