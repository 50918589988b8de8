#include "geom/ocs.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace dz {
namespace {

uint64_t Bits(double v) {
  return std::bit_cast<uint64_t>(v);
}

void ExpectMapBits(const Affine2& m, const Affine2& want) {
  EXPECT_EQ(Bits(m.a), Bits(want.a)) << m.a;
  EXPECT_EQ(Bits(m.b), Bits(want.b)) << m.b;
  EXPECT_EQ(Bits(m.c), Bits(want.c)) << m.c;
  EXPECT_EQ(Bits(m.d), Bits(want.d)) << m.d;
  EXPECT_EQ(Bits(m.e), Bits(want.e)) << m.e;
  EXPECT_EQ(Bits(m.f), Bits(want.f)) << m.f;
}

double Dot(Vec3 u, Vec3 v) {
  return u.x * v.x + u.y * v.y + u.z * v.z;
}
Vec3 Cross(Vec3 u, Vec3 v) {
  return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}

// The default extrusion must leave R12 output alone: the map is the
// identity bit for bit (positive zeros), whatever its length and the
// elevation.
TEST(OcsMapToXy, PlusZIsExactlyTheIdentity) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    Vec3 extrusion;
    double elevation;
  } cases[] = {{{0.0, 0.0, 1.0}, 0.0},    {{0.0, 0.0, 2.5}, -7.0},   {{-0.0, -0.0, 1.0}, 3.0},
               {{0.0, 0.0, 1e-300}, 1.0}, {{0.0, 0.0, 1e300}, -1.0}, {{0.0, 0.0, 1.0}, inf}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extrusion.z);
    Affine2 m{9, 9, 9, 9, 9, 9};
    EXPECT_EQ(OcsMapToXy(c.extrusion, c.elevation, m), GeomStatus::Ok);
    ExpectMapBits(m, Affine2{1.0, 0.0, 0.0, 1.0, 0.0, 0.0});
    EXPECT_TRUE(IsWorldExtrusion(c.extrusion));
  }
}

TEST(OcsMapToXy, MinusZIsTheExactMirrorOfX) {
  Affine2 m;
  EXPECT_EQ(OcsMapToXy({0.0, 0.0, -3.0}, 12.5, m), GeomStatus::Ok);
  ExpectMapBits(m, Affine2{-1.0, 0.0, 0.0, 1.0, 0.0, 0.0});
  EXPECT_FALSE(IsWorldExtrusion({0.0, 0.0, -3.0}));
  OcsAxes axes;
  ASSERT_EQ(ArbitraryAxes({0.0, 0.0, -1.0}, axes), GeomStatus::Ok);
  const Vec3 w = OcsToWcs(axes, {2.0, 3.0, 4.0});
  EXPECT_EQ(w.x, -2.0);
  EXPECT_EQ(w.y, 3.0);
  EXPECT_EQ(w.z, -4.0);
}

// Axes worked out by hand from the arbitrary-axis rule.
TEST(ArbitraryAxes, KnownExtrusions) {
  const double h = std::sqrt(0.5);
  const struct {
    const char* what;
    Vec3 extrusion;
    Vec3 x, y;
  } cases[] = {
      // |N.x|, |N.y| >= 1/64: x axis along Wz × N.
      {"+X", {5.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}},
      {"+Y", {0.0, 1.0, 0.0}, {-1.0, 0.0, 0.0}, {0.0, 0.0, 1.0}},
      {"-Y", {0.0, -1.0, 0.0}, {1.0, 0.0, 0.0}, {0.0, 0.0, 1.0}},
      {"tilted about x", {0.0, -1.0, 1.0}, {1.0, 0.0, 0.0}, {0.0, h, h}},
      // Both below 1/64: x axis along Wy × N.
      {"near +Z", {0.01, 0.0, 1.0}, {0.99995000375, 0.0, -0.0099995000375}, {0.0, 1.0, 0.0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OcsAxes axes;
    ASSERT_EQ(ArbitraryAxes(c.extrusion, axes), GeomStatus::Ok);
    EXPECT_NEAR(axes.X.x, c.x.x, 1e-11);
    EXPECT_NEAR(axes.X.y, c.x.y, 1e-11);
    EXPECT_NEAR(axes.X.z, c.x.z, 1e-11);
    EXPECT_NEAR(axes.Y.x, c.y.x, 1e-11);
    EXPECT_NEAR(axes.Y.y, c.y.y, 1e-11);
    EXPECT_NEAR(axes.Y.z, c.y.z, 1e-11);
  }
}

// Just below 1/64 the rule takes Wy × N, just above Wz × N: the x axes
// differ markedly on either side.
TEST(ArbitraryAxes, ThresholdOneSixtyFourth) {
  const double below = std::nextafter(kArbitraryAxisLimit, 0.0);
  const double above = std::nextafter(kArbitraryAxisLimit, 1.0);
  // Normalisation moves the components slightly; choose z so that
  // N.x stays on its side: with N.y = 0 the unit vector is (s, 0, sqrt(1 − s²)).
  const auto axesFor = [](double s) {
    OcsAxes axes;
    EXPECT_EQ(ArbitraryAxes({s, 0.0, std::sqrt(1.0 - s * s)}, axes), GeomStatus::Ok);
    return axes;
  };
  const OcsAxes lo = axesFor(below * 0.999999);
  const OcsAxes hi = axesFor(above * 1.000001);
  // Wy × N = (N.z, 0, −N.x): x axis nearly +X, in the XZ plane.
  EXPECT_GT(lo.X.x, 0.99);
  EXPECT_EQ(lo.X.y, 0.0);
  // Wz × N = (−N.y, N.x, 0): x axis along +Y.
  EXPECT_NEAR(hi.X.y, 1.0, 1e-15);
  EXPECT_EQ(hi.X.z, 0.0);
}

TEST(ArbitraryAxes, DegenerateExtrusionGivesTheWorldAxes) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (const Vec3& e : {Vec3{0, 0, 0}, Vec3{nan, 0, 1}, Vec3{0, inf, 1}, Vec3{-0.0, 0, -0.0}}) {
    OcsAxes axes{{9, 9, 9}, {9, 9, 9}, {9, 9, 9}};
    EXPECT_EQ(ArbitraryAxes(e, axes), GeomStatus::DegenerateExtrusion);
    EXPECT_EQ(axes.X.x, 1.0);
    EXPECT_EQ(axes.Y.y, 1.0);
    EXPECT_EQ(axes.Z.z, 1.0);
    Affine2 m{9, 9, 9, 9, 9, 9};
    EXPECT_EQ(OcsMapToXy(e, 5.0, m), GeomStatus::DegenerateExtrusion);
    ExpectMapBits(m, Affine2{});
  }
}

TEST(ArbitraryAxes, HugeAndTinyComponentsNormaliseWithoutOverflow) {
  OcsAxes axes;
  ASSERT_EQ(ArbitraryAxes({1e308, 1e308, 0.0}, axes), GeomStatus::Ok);
  EXPECT_NEAR(axes.Z.x, std::sqrt(0.5), 1e-15);
  ASSERT_EQ(ArbitraryAxes({3e-320, 0.0, 4e-320}, axes), GeomStatus::Ok);  // subnormal
  EXPECT_NEAR(axes.Z.x, 0.6, 1e-3);
  EXPECT_NEAR(axes.Z.z, 0.8, 1e-3);
}

// For any extrusion: the axes are orthonormal and right-handed, the world
// map and its inverse agree, and the XY map is the world map's projection
// with the elevation's share.
TEST(OcsMapToXy, RandomExtrusionsAgreeWithTheWorldMap) {
  std::mt19937_64 rng(20240611);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (int i = 0; i < 2000; ++i) {
    // Every fourth one close to ±Z, where the other branch of the rule holds.
    Vec3 n{unit(rng), unit(rng), unit(rng)};
    if (i % 4 == 0) n = {n.x * 0.02, n.y * 0.02, n.z < 0 ? -1.0 : 1.0};
    OcsAxes axes;
    ASSERT_EQ(ArbitraryAxes(n, axes), GeomStatus::Ok);
    EXPECT_NEAR(Dot(axes.X, axes.X), 1.0, 1e-15);
    EXPECT_NEAR(Dot(axes.Y, axes.Y), 1.0, 1e-15);
    EXPECT_NEAR(Dot(axes.X, axes.Y), 0.0, 1e-15);
    EXPECT_NEAR(Dot(axes.X, axes.Z), 0.0, 1e-15);
    const Vec3 z = Cross(axes.X, axes.Y);
    EXPECT_NEAR(Dot(z, axes.Z), 1.0, 1e-15);

    const Vec3 p{unit(rng) * 100, unit(rng) * 100, unit(rng) * 100};
    const Vec3 w = OcsToWcs(axes, p);
    const Vec3 back = WcsToOcs(axes, w);
    EXPECT_NEAR(back.x, p.x, 1e-12);
    EXPECT_NEAR(back.y, p.y, 1e-12);
    EXPECT_NEAR(back.z, p.z, 1e-12);

    Affine2 m;
    ASSERT_EQ(OcsMapToXy(n, p.z, m), GeomStatus::Ok);
    const Vec2 xy = MapPoint(m, {p.x, p.y});
    EXPECT_NEAR(xy.x, w.x, 1e-12);
    EXPECT_NEAR(xy.y, w.y, 1e-12);
  }
}

}  // namespace
}  // namespace dz
