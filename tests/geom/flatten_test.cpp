#include "geom/flatten.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "core/limits.h"
#include "geom/angles.h"
#include "support/entities_support.h"
#include "support/geom_support.h"
#include "support/test_support.h"

namespace dz {
namespace {

using test::CollectPoints;
using test::Distance;
using test::DistanceToPolyline;

Vec2 On(const EllipticArc& arc, double t) {
  return {arc.Centre.x + std::cos(t) * arc.Axis0.x + std::sin(t) * arc.Axis90.x,
          arc.Centre.y + std::cos(t) * arc.Axis0.y + std::sin(t) * arc.Axis90.y};
}

constexpr double kDeg = kPi / 180.0;

TEST(ArcSweep, RangesInTheArcsDirection) {
  const struct {
    double start, end;
    bool clockwise;
    double sweep;
  } cases[] = {
      {0, kPi / 2, false, kPi / 2},     {kPi / 2, 0, false, 3 * kPi / 2},  // across 0
      {kPi / 2, 0, true, kPi / 2},      {0, kPi / 2, true, 3 * kPi / 2},
      {0, kTwoPi, false, kTwoPi},  // full circle
      {-kPi, kPi, false, kTwoPi},       {0, -kTwoPi, true, kTwoPi},
      {360 * kDeg, 0, false, kTwoPi},   {1.0, 1.0, false, 0.0},  // equal ends: no sweep
      {1.0, 1.0 + 1e-13, false, 1e-13},                          // a tiny arc stays tiny
      {0, 5 * kPi, false, kPi},                                  // more than a turn
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.end));
    EXPECT_NEAR(ArcSweep(c.start, c.end, c.clockwise), c.sweep, 1e-15);
  }
}

TEST(EllipseAngleToParameter, AnglesOnASquashedEllipse) {
  const struct {
    double ratio, angle, parameter;
  } cases[] = {
      {0.5, 0.0, 0.0},
      {0.5, kPi / 2, kPi / 2},
      {0.5, kPi, kPi},
      {0.5, 45 * kDeg, std::atan2(2.0, 1.0)},  // the point (cos t, 0.5 sin t) at 45°: tan t = 2
      {0.5, -45 * kDeg, kTwoPi - std::atan2(2.0, 1.0)},
      {1.0, 1.25, 1.25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angle);
    EXPECT_NEAR(EllipseAngleToParameter(c.ratio, c.angle), c.parameter, 1e-15);
  }
}

// The least number of equal steps whose sagitta a·(1 − cos(step/2)) stays
// within the tolerance, at least one per quarter turn.
TEST(ArcSegmentCount, LeastStepsWithinTheTolerance) {
  const struct {
    const char* what;
    EllipticArc arc;
    double tolerance;
    std::size_t segments;
  } cases[] = {
      {"circle r 100", CircleArc({0, 0}, 100, 0, kTwoPi, false), 0.01, 223},
      {"half circle r 100", CircleArc({5, 5}, 100, 0, kPi, true), 0.01, 112},
      // The semi-major axis counts, not the ratio.
      {"ellipse a 100 b 1", EllipseArc({0, 0}, {0, 100}, 0.01, 0, kTwoPi, false), 0.01, 223},
      {"tiny circle", CircleArc({0, 0}, 0.001, 0, kTwoPi, false), 0.01, 4},
      {"tiny arc", CircleArc({0, 0}, 100, 0, 0.001, false), 0.01, 1},
      {"no sweep", CircleArc({0, 0}, 100, 2, 2, false), 0.01, 0},
      {"zero radius", CircleArc({0, 0}, 0, 0, kPi, false), 0.01, 2},
      {"too many", CircleArc({0, 0}, 1e300, 0, kTwoPi, false), 0.01, kMaxArcSegments + 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t n = ArcSegmentCount(c.arc, c.tolerance);
    EXPECT_EQ(n, c.segments);
    if (n > 1 && n <= kMaxArcSegments) {
      const double sweep = ArcSweep(c.arc.Start, c.arc.End, c.arc.Clockwise);
      const double a = std::fmax(std::hypot(c.arc.Axis0.x, c.arc.Axis0.y),
                                 std::hypot(c.arc.Axis90.x, c.arc.Axis90.y));
      EXPECT_LE(a * (1 - std::cos(sweep / static_cast<double>(n) / 2)), c.tolerance);
      if (sweep / static_cast<double>(n - 1) <= kPi / 2) {  // one step fewer would not do
        EXPECT_GT(a * (1 - std::cos(sweep / static_cast<double>(n - 1) / 2)), c.tolerance);
      }
    }
  }
}

// A rotated, squashed, sheared and mirrored arc, flattened after the map:
// the polyline and the mapped arc lie within the tolerance of each other.
TEST(FlattenArc, MappedEllipseWithinToleranceBothWays) {
  const EllipticArc source = EllipseArc({10, -4}, {30, 40}, 0.35, 0.3, 5.1, false);
  const Affine2 maps[] = {{1, 0, 0, 1, 0, 0},
                          {-2.5, 0, 0, 2.5, 100, 0},  // mirror
                          {3, 0.5, 1.2, 0.4, -7, 9},  // shear and unequal scale
                          {0, -1, 1, 0, 0, 0}};       // quarter turn
  for (const Affine2& m : maps) {
    const EllipticArc arc = MapArc(m, source);
    for (const bool clockwise : {false, true}) {
      EllipticArc a = arc;
      a.Clockwise = clockwise;
      CollectPoints out;
      ASSERT_EQ(FlattenArc(a, 0.01, out), GeomStatus::Ok);
      ASSERT_EQ(out.points.size(), ArcSegmentCount(a, 0.01) + 1);
      const double sweep = ArcSweep(a.Start, a.End, a.Clockwise);
      const double direction = clockwise ? -1 : 1;
      EXPECT_LT(Distance(out.points.front(), MapPoint(m, On(source, source.Start))), 1e-9);
      EXPECT_LT(Distance(out.points.back(), MapPoint(m, On(source, a.Start + direction * sweep))),
                1e-9);
      std::vector<Vec2> dense;
      for (int i = 0; i <= 20000; ++i)
        dense.push_back(MapPoint(m, On(source, a.Start + direction * sweep * i / 20000)));
      for (std::size_t i = 0; i < dense.size(); i += 5)
        ASSERT_LE(DistanceToPolyline(dense[i], out.points), 0.01 * (1 + 1e-9));
      for (std::size_t i = 0; i + 1 < out.points.size(); ++i) {
        const Vec2 mid{(out.points[i].x + out.points[i + 1].x) / 2,
                       (out.points[i].y + out.points[i + 1].y) / 2};
        ASSERT_LE(DistanceToPolyline(mid, dense), 0.01 + 1e-4);
      }
    }
  }
}

// A clockwise hatch arc edge from 30° to 120° (as stored) runs clockwise
// from −30° to −120°.
TEST(FlattenArc, ClockwiseHatchEdgeRunsThroughTheNegativeAngles) {
  CollectPoints out;
  ASSERT_EQ(FlattenArc(HatchArcEdge({1, 2}, 10, 30 * kDeg, 120 * kDeg, false), 0.01, out),
            GeomStatus::Ok);
  const auto angle = [](Vec2 p) { return std::atan2(p.y - 2, p.x - 1) / kDeg; };
  EXPECT_NEAR(angle(out.points.front()), -30, 1e-12);
  EXPECT_NEAR(angle(out.points.back()), -120, 1e-12);
  EXPECT_NEAR(angle(out.points[out.points.size() / 2]), -75, 1.5);
  EXPECT_GT(angle(out.points[1]), angle(out.points[2]));
}

TEST(FlattenArc, FullCircleClosesAndNoSweepIsOnePoint) {
  CollectPoints full;
  ASSERT_EQ(FlattenArc(CircleArc({3, 4}, 50, 1.0, 1.0 + kTwoPi, false), 0.01, full),
            GeomStatus::Ok);
  EXPECT_LT(Distance(full.points.front(), full.points.back()), 1e-12);
  CollectPoints point;
  ASSERT_EQ(FlattenArc(CircleArc({3, 4}, 50, 1.0, 1.0, false), 0.01, point), GeomStatus::Ok);
  ASSERT_EQ(point.points.size(), 1u);
}

// 0 and 360 degrees of a hatch's ellipse edge may both become parameter 0;
// the edge is still the whole ellipse, in either direction.
TEST(FlattenArc, HatchEllipseEdgeOfAFullTurnIsTheWholeEllipse) {
  for (const double ratio : {0.5, 2.0 / 3.0, 0.3, 1.0}) {
    for (const bool ccw : {true, false}) {
      SCOPED_TRACE(testing::Message() << "ratio " << ratio << (ccw ? " ccw" : " cw"));
      const EllipticArc arc = HatchEllipseEdge({186.3, 20.09}, {7.5, 0}, ratio, 0, kTwoPi, ccw);
      CollectPoints out;
      ASSERT_EQ(FlattenArc(arc, 0.01, out), GeomStatus::Ok);
      ASSERT_GT(out.points.size(), 20u);
      EXPECT_LT(Distance(out.points.front(), out.points.back()), 1e-9);
      double minY = 1e300, maxY = -1e300;
      for (const Vec2 p : out.points) minY = std::fmin(minY, p.y), maxY = std::fmax(maxY, p.y);
      EXPECT_NEAR(maxY - minY, 2 * 7.5 * ratio, 0.02);
    }
  }
}

TEST(FlattenArc, BadInputAndLimitsWriteNothing) {
  CollectPoints out;
  EXPECT_EQ(FlattenArc(CircleArc({0, 0}, 1, 0, 1, false), 0, out), GeomStatus::BadTolerance);
  EXPECT_EQ(FlattenArc(CircleArc({0, 0}, 1, 0, 1, false), INFINITY, out), GeomStatus::BadTolerance);
  EXPECT_EQ(FlattenArc(CircleArc({0, 0}, std::nan(""), 0, 1, false), 0.01, out),
            GeomStatus::BadPoint);
  EXPECT_EQ(FlattenArc(CircleArc({0, 0}, 1, 0, INFINITY, false), 0.01, out), GeomStatus::BadPoint);
  EXPECT_EQ(FlattenArc(CircleArc({0, 0}, 1e300, 0, 1, false), 0.01, out),
            GeomStatus::TooManySegments);
  EXPECT_EQ(FlattenBulge({0, 0}, {1e300, 0}, 1.0, Affine2{}, 1e-3, out),
            GeomStatus::TooManySegments);
  EXPECT_TRUE(out.points.empty());
  std::vector<Vec2> two(2);
  PointBuffer small(two);
  EXPECT_EQ(FlattenArc(CircleArc({0, 0}, 100, 0, 3, false), 0.01, small), GeomStatus::SinkFull);
  EXPECT_EQ(small.Points().size(), 2u);
}

// The polyline segment writer's own example: from (0, 0) to (1, 0) in
// drawing units with bulge 0.5 gives the centre (0.5, 0.375) and radius
// 0.625, times 25.3995, to the last bit.
TEST(ArcFromBulge, SegmentWritersExample) {
  const Vec2 p{0, 0}, q{kUnitFactor, 0};
  const EllipticArc up = ArcFromBulge(p, q, 0.5);
  EXPECT_EQ(up.Centre.x, 12.69975);
  EXPECT_EQ(up.Centre.y, 9.5248125);
  EXPECT_EQ(up.Axis0.x, 15.8746875);
  EXPECT_FALSE(up.Clockwise);
  const EllipticArc down = ArcFromBulge(p, q, -0.5);
  EXPECT_EQ(down.Centre.y, -9.5248125);
  EXPECT_TRUE(down.Clockwise);
  // A bulge of 1 is a half circle about the middle of the chord.
  const EllipticArc half = ArcFromBulge(p, q, 1.0);
  EXPECT_EQ(half.Centre.x, 12.69975);
  EXPECT_EQ(half.Centre.y, 0.0);
  EXPECT_NEAR(ArcSweep(half.Start, half.End, half.Clockwise), kPi, 1e-15);
}

// The same bulge mathematics as POLYLINE: for random segments the centre
// and radius equal, bit for bit, those in the arc records the converter
// writes.
TEST(ArcFromBulge, SameCentreAndRadiusAsThePolylineRecords) {
  std::mt19937_64 rng(99);
  std::uniform_real_distribution<double> coord(-500, 500);
  std::uniform_real_distribution<double> bulge(-3, 3);
  struct Case {
    Vec2 p, q;
    double b;
  };
  std::vector<Case> cases;
  std::vector<test::Group> groups;
  char text[64];
  const auto value = [&](double v) {
    std::snprintf(text, sizeof text, "%.17g", v);
    return std::string(text);
  };
  for (int i = 0; i < 200; ++i) {
    Case c{{coord(rng), coord(rng)}, {coord(rng), coord(rng)}, bulge(rng)};
    if (i % 10 == 0) c.b = i % 20 == 0 ? 1.0 : -1e-3;
    groups.insert(groups.end(), {{0, "POLYLINE"},
                                 {8, "0"},
                                 {66, "1"},
                                 {0, "VERTEX"},
                                 {8, "0"},
                                 {10, value(c.p.x)},
                                 {20, value(c.p.y)},
                                 {42, value(c.b)},
                                 {0, "VERTEX"},
                                 {8, "0"},
                                 {10, value(c.q.x)},
                                 {20, value(c.q.y)},
                                 {0, "SEQEND"}});
    cases.push_back(c);
  }
  const test::RunResult r = test::Convert(test::EntitiesOnly(groups));
  ASSERT_TRUE(r.ok);
  const std::vector<std::string> records = test::Records(r.zrg);
  ASSERT_EQ(records.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    const Case& c = cases[i];
    const Vec2 p{c.p.x * kUnitFactor, c.p.y * kUnitFactor};
    const Vec2 q{c.q.x * kUnitFactor, c.q.y * kUnitFactor};
    const EllipticArc arc = ArcFromBulge(p, q, c.b);
    const test::EntryView m = test::EntryAt(records[i], 0);
    const test::EntryView a90 = test::EntryAt(records[i], 1);
    EXPECT_EQ(m.x, arc.Centre.x);
    EXPECT_EQ(m.y, arc.Centre.y);
    EXPECT_EQ(a90.y, arc.Centre.y + arc.Axis90.y);
    // The record's start and end: for a negative bulge from q back to p.
    const test::EntryView s = test::EntryAt(records[i], 3);
    EXPECT_EQ(s.x, c.b < 0 ? q.x : p.x);
  }
}

// A bulged segment starts and ends exactly at its mapped vertices, so the
// segments of a path meet without gaps; a zero bulge is the chord.
TEST(FlattenBulge, ExactEndsOnTheMappedArc) {
  const Affine2 m{2, 0.5, -0.3, 1.5, 10, 20};
  const Vec2 p{1.5, -2}, q{7, 3};
  for (const double b : {0.4, -0.4, 1.0, -2.5, 0.0}) {
    SCOPED_TRACE(b);
    CollectPoints out;
    ASSERT_EQ(FlattenBulge(p, q, b, m, 0.01, out), GeomStatus::Ok);
    const Vec2 mp = MapPoint(m, p), mq = MapPoint(m, q);
    EXPECT_EQ(out.points.front().x, mp.x);
    EXPECT_EQ(out.points.front().y, mp.y);
    EXPECT_EQ(out.points.back().x, mq.x);
    EXPECT_EQ(out.points.back().y, mq.y);
    if (b == 0.0) {
      EXPECT_EQ(out.points.size(), 2u);
      continue;
    }
    // Inner points on the mapped circle: unmapped, at the radius from the centre.
    const EllipticArc arc = ArcFromBulge(p, q, b);
    const double det = m.a * m.d - m.b * m.c;
    for (const Vec2& w : out.points) {
      const double x = w.x - m.e, y = w.y - m.f;
      const Vec2 u{(m.d * x - m.c * y) / det, (-m.b * x + m.a * y) / det};
      EXPECT_NEAR(Distance(u, arc.Centre), arc.Axis0.x, 1e-9);
    }
    // Bulge b sweeps 4·atan|b| on the side its sign gives.
    const Vec2 mid = out.points[out.points.size() / 2];
    const double x = mid.x - m.e, y = mid.y - m.f;
    const Vec2 u{(m.d * x - m.c * y) / det, (-m.b * x + m.a * y) / det};
    const double side = (q.x - p.x) * (u.y - p.y) - (q.y - p.y) * (u.x - p.x);
    EXPECT_EQ(side<0, b> 0);  // a positive bulge turns counter-clockwise: right of the chord
  }
  CollectPoints same;
  ASSERT_EQ(FlattenBulge(p, p, 0.5, m, 0.01, same), GeomStatus::Ok);
  EXPECT_EQ(same.points.size(), 2u);
}

}  // namespace
}  // namespace dz
