// SPLINE and HELIX: line records within 0.01 mm of the curve, the control
// points placed first, four pieces or more per knot span, and the limits.
#include "geom/spline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/limits.h"
#include "support/blocks_support.h"
#include "support/entities_support.h"
#include "support/modern_support.h"

namespace dz::test {
namespace {

constexpr double kF = kUnitFactor;
constexpr double kTolerance = 0.01;  // millimetres, the converter's bound

struct Cp {
  double x, y;
  double weight = std::nan("");  // none
};

std::string Num(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// A SPLINE by control points (with knots, if any) as writers lay it out.
std::vector<Group> Spline(int degree, const std::vector<Cp>& points,
                          const std::vector<double>& knots, const std::string& flags = "8",
                          const char* type = "SPLINE") {
  std::vector<Group> g = {{0, type},
                          {5, "4A"},
                          {100, "AcDbEntity"},
                          {8, "0"},
                          {100, "AcDbSpline"},
                          {210, "0"},
                          {220, "0"},
                          {230, "1"},
                          {70, flags},
                          {71, std::to_string(degree)},
                          {72, std::to_string(knots.size())},
                          {73, std::to_string(points.size())},
                          {74, "0"}};
  for (double k : knots) g.push_back({40, Num(k)});
  for (const Cp& p : points)
    if (!std::isnan(p.weight)) g.push_back({41, Num(p.weight)});
  for (const Cp& p : points) g.insert(g.end(), {{10, Num(p.x)}, {20, Num(p.y)}, {30, "0"}});
  return g;
}

RunResult ConvertModern(const std::vector<Group>& entities, const std::vector<Group>& blocks = {}) {
  return Convert(ModernDxf({.blocks = blocks, .entities = entities}), {.inMemory = true});
}

// The polyline the records make, in drawing units; the records must be
// lines, each starting where the one before ended.
std::vector<Vec2> PolylineOf(const RunResult& r) {
  EXPECT_TRUE(r.ok) << (r.messages.empty() ? "" : r.messages.back());
  std::vector<Vec2> points;
  for (const ZrgRecord& rec : RecordsOf(r.zrg)) {
    EXPECT_EQ(rec.ObjectKind, KindLine);
    const Vec2 a{rec.Entries[0].X / kF, rec.Entries[0].Y / kF};
    const Vec2 b{rec.Entries[1].X / kF, rec.Entries[1].Y / kF};
    if (points.empty()) points.push_back(a);
    EXPECT_EQ(points.back().x, a.x);
    EXPECT_EQ(points.back().y, a.y);
    points.push_back(b);
  }
  return points;
}

double Distance(Vec2 a, Vec2 b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

bool HasVertex(const std::vector<Vec2>& polyline, Vec2 p, double within = 1e-9) {
  return std::any_of(polyline.begin(), polyline.end(),
                     [&](Vec2 q) { return Distance(p, q) <= within; });
}

// A cubic Bézier: control points (0, 0), (1, 2), (3, 2), (4, 0).
Vec2 Bezier(double t) {
  const double s = 1 - t;
  return {3 * s * s * t * 1 + 3 * s * t * t * 3 + t * t * t * 4,
          3 * s * s * t * 2 + 3 * s * t * t * 2};
}

TEST(SplineEntity, RecordBytes) {
  // Degree 1 from (0, 0) to (1, 0): four pieces, the first to (0.25, 0).
  const RunResult r = ConvertModern(Spline(1, {{0, 0}, {1, 0}}, {0, 0, 1, 1}));
  ASSERT_TRUE(r.ok);
  const std::vector<std::string> records = Records(r.zrg);
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(Hex(records[0]), Hex(FromHex("00 00 00 00 00 00 00 00 00 00 00 00 7e 00 00 00 5a 00"
                                         "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
                                         "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
                                         "00 00 00 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00"
                                         "00 00 00 00 00 00 00 00 01 00 00 00 00 00 02 00 19 00"
                                         "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
                                         "00 80 83 c0 ca a1 45 66 19 40 00 00 00 00 00 00 00 00")));
  EXPECT_EQ(r.report->Types[0].Approximated, 1u);
}

TEST(SplineEntity, AClampedCubicThroughItsKnownPoints) {
  const std::vector<Vec2> line = PolylineOf(
      ConvertModern(Spline(3, {{0, 0}, {1, 2}, {3, 2}, {4, 0}}, {0, 0, 0, 0, 1, 1, 1, 1})));
  ASSERT_GE(line.size(), 5u);  // one knot span: four pieces at least
  EXPECT_EQ(line.front().x, 0.0);
  EXPECT_EQ(line.front().y, 0.0);
  EXPECT_NEAR(line.back().x, 4.0, 1e-12);
  EXPECT_NEAR(line.back().y, 0.0, 1e-12);
  EXPECT_TRUE(HasVertex(line, {2.0, 1.5}));  // B(1/2)
  // Every vertex is on the curve, at a parameter of the halving: k / 4096.
  for (Vec2 v : line) {
    double best = 1e300;
    for (int k = 0; k <= 4096; ++k) best = std::min(best, Distance(v, Bezier(k / 4096.0)));
    EXPECT_LT(best * kF, 1e-9);
  }
}

// The uniform quadratic passes through the middles of its control points'
// sides, at its knots; wrapped control points close it.
TEST(SplineEntity, APeriodicQuadratic) {
  const std::vector<Cp> ring = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {-2, 2}, {0, 0}, {4, 0}};
  const std::vector<std::vector<double>> knotVectors = {
      {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {-1, -1, 0, 1, 2, 3, 4, 5, 6, 6},  // as some writers store it
  };
  for (const std::vector<double>& knots : knotVectors) {
    SCOPED_TRACE(knots[0]);
    const std::vector<Vec2> line = PolylineOf(ConvertModern(Spline(2, ring, knots, "11")));
    ASSERT_GE(line.size(), 21u);  // five spans
    EXPECT_NEAR(Distance(line.front(), line.back()), 0.0, 1e-12);
    for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
      const Vec2 middle{(ring[i].x + ring[i + 1].x) / 2, (ring[i].y + ring[i + 1].y) / 2};
      EXPECT_TRUE(HasVertex(line, middle, 1e-12)) << i;
    }
  }
}

// The stated bound: every point of the lines within 0.01 mm of the curve,
// where the curve is: a quarter circle as a rational quadratic, placed by an
// insert too (its control points are placed first, and the bound holds in
// the output).
TEST(SplineEntity, WithinTheToleranceOfTheCurve) {
  const double w = std::sqrt(0.5);
  const std::vector<Group> quarter =
      Spline(2, {{1000, 0, 1}, {1000, 1000, w}, {0, 1000, 1}}, {0, 0, 0, 1, 1, 1}, "12");
  struct Case {
    const char* name;
    RunResult run;
    double radius;  // millimetres
  };
  const Case cases[] = {
      {"as drawn", ConvertModern(quarter), 1000 * kF},
      {"inserted at scale 10",
       ConvertModern(Insert("Q", "0", "0", {{41, "10"}, {42, "10"}}),
                     Block("Q", "0", "0", quarter)),
       10000 * kF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Vec2> line = PolylineOf(c.run);
    double worst = 0.0;
    for (std::size_t i = 0; i + 1 < line.size(); ++i)
      for (int k = 0; k <= 16; ++k) {
        const double t = k / 16.0;
        const double x = (line[i].x + (line[i + 1].x - line[i].x) * t) * kF;
        const double y = (line[i].y + (line[i + 1].y - line[i].y) * t) * kF;
        worst = std::max(worst, std::fabs(std::hypot(x, y) - c.radius));
      }
    EXPECT_LE(worst, kTolerance);
    // Not far finer than it needs to be either: a chord of the circle within
    // the tolerance is 2·sqrt(2·r·0.01) long at most.
    const double chord = 2 * std::sqrt(2 * c.radius * kTolerance);
    EXPECT_LE(static_cast<double>(line.size() - 1), 4 * (c.radius * 1.5708 / chord) + 4);
  }
}

TEST(SplineEntity, WithoutKnotsTheClampedUniformVector) {
  const std::vector<Cp> points = {{0, 0}, {1, 2}, {3, 2}, {4, 0}};
  EXPECT_EQ(Records(ConvertModern(Spline(3, points, {})).zrg),
            Records(ConvertModern(Spline(3, points, {0, 0, 0, 0, 1, 1, 1, 1})).zrg));
}

TEST(SplineEntity, FitPointsOnly) {
  // No control points: the cubic through the fit points passes each one.
  const std::vector<Vec2> fit = {{0, 0}, {2, 3}, {5, 2}, {7, 6}, {9, 1}};
  std::vector<Group> g = {{0, "SPLINE"}, {8, "0"},  {100, "AcDbSpline"}, {70, "8"},
                          {71, "3"},     {74, "5"}, {44, "1e-10"}};
  for (Vec2 p : fit) g.insert(g.end(), {{11, Num(p.x)}, {21, Num(p.y)}, {31, "0"}});
  const std::vector<Vec2> line = PolylineOf(ConvertModern(g));
  for (Vec2 p : fit) EXPECT_TRUE(HasVertex(line, p, 1e-9)) << p.x;
}

TEST(SplineEntity, AHelixIsItsSpline) {
  // The helix's own groups after its spline reuse the spline's codes.
  const std::vector<Group> spline = Spline(3, {{0, 0}, {1, 2}, {3, 2}, {4, 0}}, {}, "8");
  std::vector<Group> helix = Spline(3, {{0, 0}, {1, 2}, {3, 2}, {4, 0}}, {}, "8", "HELIX");
  helix.insert(helix.end(), {{100, "AcDbHelix"},
                             {90, "29"},
                             {91, "63"},
                             {10, "9"},
                             {20, "9"},
                             {30, "0"},
                             {11, "5"},
                             {21, "5"},
                             {31, "0"},
                             {12, "0"},
                             {22, "0"},
                             {32, "1"},
                             {40, "3"},
                             {41, "2"},
                             {42, "1"},
                             {290, "1"},
                             {280, "1"}});
  EXPECT_EQ(Records(ConvertModern(helix).zrg), Records(ConvertModern(spline).zrg));
}

// Faults skip the entity; the next one is converted.
TEST(SplineEntity, FaultsAndLimits) {
  std::vector<Cp> many(kMaxSplineControlPoints + 1);
  for (std::size_t i = 0; i < many.size(); ++i) many[i] = {static_cast<double>(i), 0};
  std::vector<double> manyKnots(kMaxSplineKnots + 1);
  for (std::size_t i = 0; i < manyKnots.size(); ++i) manyKnots[i] = static_cast<double>(i);
  struct Case {
    const char* name;
    std::vector<Group> entity;
    Error error;
  };
  const Case cases[] = {
      {"more control points than the limit", Spline(3, many, {}), Error::IllegalValue},
      {"more knots than the limit", Spline(3, {{0, 0}, {1, 1}, {2, 0}, {3, 1}}, manyKnots),
       Error::IllegalValue},
      {"knots that decrease", Spline(1, {{0, 0}, {1, 1}}, {0, 0, 2, 1}), Error::IllegalValue},
      {"knots of the wrong number", Spline(1, {{0, 0}, {1, 1}}, {0, 0, 1}), Error::IllegalValue},
      {"a degree of 0", Spline(0, {{0, 0}, {1, 1}}, {}), Error::IllegalValue},
      {"a weight of 0", Spline(1, {{0, 0, 1}, {1, 1, 0}}, {0, 0, 1, 1}), Error::IllegalValue},
      {"no control points and one fit point",
       {{0, "SPLINE"}, {8, "0"}, {71, "3"}, {11, "1"}, {21, "1"}},
       Error::IncompleteEntity},
      {"a control point without its 20",
       {{0, "SPLINE"}, {8, "0"}, {71, "1"}, {10, "1"}, {10, "2"}, {20, "1"}},
       Error::IncompleteEntity},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectSkippedFault(c.entity, c.error);
  }
}

}  // namespace
}  // namespace dz::test
