#include "geom/arc_angles.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "core/limits.h"
#include "geom/angles.h"
#include "geom/transform.h"

namespace dz {
namespace {

uint64_t Bits(double v) {
  return std::bit_cast<uint64_t>(v);
}

struct AngleCase {
  const char* what;
  double dx, dy;
  double angle;  // compared bit for bit
};

TEST(VectorAngle, DirectionsInZeroToTwoPi) {
  const AngleCase cases[] = {
      {"zero vector", 0.0, 0.0, 0.0},
      // atan2 would give −π here, and 2π − π = π: the zero rule catches it first.
      {"negative zero vector", -0.0, -0.0, 0.0},
      {"x axis", 1.0, 0.0, 0.0},
      {"y axis", 0.0, 1.0, 1.5707963267948966},
      {"negative x axis", -1.0, 0.0, kPi},
      {"negative x axis from below", -1.0, -0.0, kPi},
      {"negative y axis", 0.0, -1.0, 4.71238898038469},
      {"fourth quadrant", 1.0, -1.0, 5.497787143782138},
      // The sum with 2π rounds to 2π itself, not to a value near 0.
      {"just below the x axis", 1.0, -1e-300, kTwoPi},
  };
  for (const AngleCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Bits(VectorAngle(c.dx, c.dy)), Bits(c.angle)) << VectorAngle(c.dx, c.dy);
  }
}

// A circle of radius r about the origin, as the arc records give it.
struct Circle {
  Point m{0.0, 0.0};
  Point a90;
  Point a0;
  explicit Circle(double r) : a90{0.0, r}, a0{r, 0.0} {}
};

Point OnCircle(double r, double radians) {
  return {std::cos(radians) * r, std::sin(radians) * r};
}

TEST(ArcParameterAngles, UntransformedCircleGivesCircularAngles) {
  const Circle c(2.0);
  double start = -1.0, end = -1.0;
  ArcParameterAngles(c.m, c.a90, c.a0, OnCircle(2.0, kPi / 6), OnCircle(2.0, -kPi / 2), &start,
                     &end);
  EXPECT_DOUBLE_EQ(start, kPi / 6);
  EXPECT_DOUBLE_EQ(end, 3 * kPi / 2);  // below the centre: 3π/2, not −π/2

  ArcParameterAngles(c.m, c.a90, c.a0, c.a0, Point{2.0, -1e-300}, &start, &end);
  EXPECT_EQ(start, 0.0);
  EXPECT_EQ(Bits(end), Bits(kTwoPi));
}

TEST(ArcParameterAngles, DegenerateCasesGiveZero) {
  double start = -1.0, end = -1.0;
  const Point centre{3.0, 4.0};
  // Zero radius: no division happens.
  ArcParameterAngles(centre, centre, centre, Point{5.0, 4.0}, Point{3.0, 6.0}, &start, &end);
  EXPECT_EQ(Bits(start), Bits(0.0));
  EXPECT_EQ(Bits(end), Bits(0.0));

  // Axes on one line (a transformation that collapses the plane).
  ArcParameterAngles(centre, Point{3.0, 6.0}, Point{3.0, 5.0}, Point{3.0, 7.0}, Point{3.0, 1.0},
                     &start, &end);
  EXPECT_EQ(Bits(start), Bits(0.0));
  EXPECT_EQ(Bits(end), Bits(0.0));

  // A start point on the centre of a proper ellipse.
  const Circle c(1.0);
  ArcParameterAngles(c.m, c.a90, c.a0, c.m, c.a90, &start, &end);
  EXPECT_EQ(Bits(start), Bits(0.0));
  EXPECT_EQ(end, kPi / 2);
}

// An affine map leaves the coefficients of a point on the axes unchanged,
// so the angles of a transformed arc are those of the circular arc.
TEST(ArcParameterAngles, TransformedArcKeepsItsAngles) {
  struct MapCase {
    const char* what;
    Transform t;
  };
  Transform mirror;
  MirrorX(mirror);
  Transform elliptic;
  Scale(elliptic, 3.0, 0.5);
  Rotate(elliptic, 0.7);
  Translate(elliptic, 10.0, -4.0);
  Transform mirroredShear;
  ShearX(mirroredShear, 0.4);
  MirrorY(mirroredShear);
  Scale(mirroredShear, 2.0, 1.0);
  const MapCase maps[] = {{"mirror in x", mirror},
                          {"unequal scale, rotation, translation", elliptic},
                          {"shear and mirror in y", mirroredShear}};

  const double r = 1.5;
  const double startAngle = 0.3;
  const double endAngle = 4.0;
  for (const MapCase& map : maps) {
    SCOPED_TRACE(map.what);
    Circle c(r);
    Point s = OnCircle(r, startAngle);
    Point e = OnCircle(r, endAngle);
    for (Point* p : {&c.m, &c.a90, &c.a0, &s, &e}) TransformPoint(*p, *p, map.t);
    double start = 0.0, end = 0.0;
    ArcParameterAngles(c.m, c.a90, c.a0, s, e, &start, &end);
    EXPECT_NEAR(start, startAngle, 1e-12);
    EXPECT_NEAR(end, endAngle, 1e-12);
  }
}

}  // namespace
}  // namespace dz
