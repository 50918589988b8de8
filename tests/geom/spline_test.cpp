#include "geom/spline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "support/geom_support.h"

namespace dz {
namespace {

using test::CollectPoints;
using test::Distance;
using test::DistanceToPolyline;

// A curve together with the storage its spans look at.
struct Curve {
  int degree = 3;
  std::vector<Vec2> points;
  std::vector<double> knots;
  std::vector<double> weights;
  SplineCurve View() const { return {degree, points, knots, weights}; }
};

std::unique_ptr<SplineWorkspace> Workspace() {
  return std::make_unique<SplineWorkspace>();
}

TEST(CheckSpline, RefusesWhatCannotBeEvaluated) {
  const double nan = std::nan("");
  const std::vector<Vec2> four{{0, 0}, {1, 1}, {2, 0}, {3, 1}};
  const std::vector<double> clamped{0, 0, 0, 0, 1, 1, 1, 1};
  const std::vector<Vec2> many(kMaxSplineControlPoints + 1);
  std::vector<double> manyKnots(kMaxSplineControlPoints + 5);
  for (std::size_t i = 0; i < manyKnots.size(); ++i) manyKnots[i] = static_cast<double>(i);
  const struct {
    const char* what;
    Curve curve;
    GeomStatus status;
  } cases[] = {
      {"clamped cubic", {3, four, clamped, {}}, GeomStatus::Ok},
      {"rational", {3, four, clamped, {1, 2, 0.5, 1}}, GeomStatus::Ok},
      {"degree 0", {0, four, {0, 1, 2, 3, 4}, {}}, GeomStatus::DegreeOutOfRange},
      {"degree 17", {17, four, clamped, {}}, GeomStatus::DegreeOutOfRange},
      {"degree 4 with 4 points",
       {4, four, {0, 0, 0, 0, 0, 1, 1, 1, 1}, {}},
       GeomStatus::TooFewControlPoints},
      {"4097 control points", {3, many, manyKnots, {}}, GeomStatus::TooManyControlPoints},
      {"one knot short", {3, four, {0, 0, 0, 0, 1, 1, 1}, {}}, GeomStatus::KnotCountMismatch},
      {"no knots", {3, four, {}, {}}, GeomStatus::KnotCountMismatch},
      {"decreasing knots", {3, four, {0, 0, 0, 0, 1, 0.5, 1, 1}, {}}, GeomStatus::BadKnots},
      {"NaN knot", {3, four, {0, 0, 0, 0, nan, 1, 1, 1}, {}}, GeomStatus::BadKnots},
      {"all knots equal", {3, four, {1, 1, 1, 1, 1, 1, 1, 1}, {}}, GeomStatus::EmptyDomain},
      // The range [knot[3], knot[4]] is empty though the vector is not.
      {"empty inner range", {3, four, {0, 1, 2, 3, 3, 4, 5, 6}, {}}, GeomStatus::EmptyDomain},
      {"three weights", {3, four, clamped, {1, 1, 1}}, GeomStatus::BadWeights},
      {"zero weight", {3, four, clamped, {1, 0, 1, 1}}, GeomStatus::BadWeights},
      {"negative weight", {3, four, clamped, {1, -1, 1, 1}}, GeomStatus::BadWeights},
      {"NaN point", {3, {{0, 0}, {nan, 1}, {2, 0}, {3, 1}}, clamped, {}}, GeomStatus::BadPoint},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CheckSpline(c.curve.View()), c.status) << GeomStatusText(CheckSpline(c.curve.View()));
  }
}

struct PointCase {
  double t;
  Vec2 want;
};

// Points worked out by hand from the basis functions.
TEST(SplinePoint, KnownPoints) {
  // A clamped cubic with one span is the Bézier: (1 − t)³, 3t(1 − t)², ...
  const Curve bezier{3, {{0, 0}, {1, 2}, {3, 2}, {4, 0}}, {0, 0, 0, 0, 1, 1, 1, 1}, {}};
  // A uniform quadratic over a wrapped square is closed, and passes through
  // the midpoints of the control polygon at the knots.
  const Curve periodic{
      2, {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}, {2, 0}}, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {}};
  // A clamped cubic with two spans and knots not starting at 0.
  const Curve twoSpans{
      3, {{0, 0}, {0, 3}, {3, 3}, {6, 3}, {6, 0}}, {10, 10, 10, 10, 12, 14, 14, 14, 14}, {}};
  // The rational quadratic quarter circle.
  const double h = std::sqrt(0.5);
  const Curve quarter{2, {{1, 0}, {1, 1}, {0, 1}}, {0, 0, 0, 1, 1, 1}, {1, h, 1}};

  const struct {
    const char* what;
    const Curve& curve;
    std::vector<PointCase> points;
  } cases[] = {
      {"Bézier",
       bezier,
       {{0.0, {0, 0}}, {0.5, {2, 1.5}}, {1.0, {4, 0}}, {0.25, {0.90625, 1.125}}, {-1, {0, 0}}}},
      {"periodic quadratic",
       periodic,
       {{2.0, {1, 0}},
        {3.0, {2, 1}},
        {4.0, {1, 2}},
        {5.0, {0, 1}},
        {6.0, {1, 0}},
        {2.5, {1.75, 0.25}}}},
      {"two spans",
       twoSpans,
       // At the inner knot 12: N = (0, 1/4, 1/2, 1/4, 0) of the five points.
       {{10, {0, 0}}, {12, {3, 3}}, {14, {6, 0}}, {99, {6, 0}}}},
      {"quarter circle",
       quarter,
       // The middle of the parameter range is the middle of the arc.
       {{0.0, {1, 0}}, {0.5, {h, h}}, {1.0, {0, 1}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(CheckSpline(c.curve.View()), GeomStatus::Ok);
    for (const PointCase& p : c.points) {
      SCOPED_TRACE(p.t);
      const Vec2 got = SplinePoint(c.curve.View(), p.t);
      EXPECT_NEAR(got.x, p.want.x, 1e-14);
      EXPECT_NEAR(got.y, p.want.y, 1e-14);
    }
  }
}

TEST(SplinePoint, RationalQuarterCircleStaysOnTheCircle) {
  const double h = std::sqrt(0.5);
  const Curve quarter{2, {{1, 0}, {1, 1}, {0, 1}}, {0, 0, 0, 1, 1, 1}, {1, h, 1}};
  for (int i = 0; i <= 100; ++i) {
    const Vec2 p = SplinePoint(quarter.View(), i / 100.0);
    EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 1e-15);
  }
}

// A straight (degree 1) curve is flat at once: exactly four pieces per span
// show the minimum, and the spans of a double knot are skipped.
TEST(FlattenSpline, AtLeastFourSegmentsPerKnotSpan) {
  const Curve line{1, {{0, 0}, {4, 0}, {4, 4}, {8, 4}}, {0, 0, 1, 2, 3, 3}, {}};
  auto ws = Workspace();
  CollectPoints out;
  ASSERT_EQ(FlattenSpline(line.View(), 0.01, *ws, out), GeomStatus::Ok);
  ASSERT_EQ(out.points.size(), 1u + 3 * 4);
  EXPECT_EQ(out.points[4].x, 4.0);
  EXPECT_EQ(out.points[4].y, 0.0);
  EXPECT_EQ(out.points[2].x, 2.0);  // the middle of the first span

  const Curve doubled{1, {{0, 0}, {4, 0}, {8, 0}}, {0, 0, 1, 1, 1}, {}};
  CollectPoints two;
  ASSERT_EQ(FlattenSpline(doubled.View(), 0.01, *ws, two), GeomStatus::Ok);
  EXPECT_EQ(two.points.size(), 1u + 4);
}

// A clamped curve starts and ends exactly at its end control points, so
// consecutive hatch edges meet.
TEST(FlattenSpline, ClampedEndsAreExactlyTheEndControlPoints) {
  const Curve c{3,
                {{0.1, 0.7}, {1.3, 5.9}, {3.3, -2.2}, {4.7, 0.3}, {9.1, 1.7}},
                {0, 0, 0, 0, 0.3, 1, 1, 1, 1},
                {1, 3, 0.5, 2, 0.7}};
  auto ws = Workspace();
  CollectPoints out;
  ASSERT_EQ(FlattenSpline(c.View(), 0.01, *ws, out), GeomStatus::Ok);
  EXPECT_EQ(out.points.front().x, 0.1);
  EXPECT_EQ(out.points.front().y, 0.7);
  EXPECT_EQ(out.points.back().x, 9.1);
  EXPECT_EQ(out.points.back().y, 1.7);
}

// A knot of multiplicity degree + 1 inside the vector may break the curve:
// the polyline jumps with it instead of cutting the corner.
TEST(FlattenSpline, BrokenCurveKeepsBothSidesOfTheBreak) {
  const Curve c{
      2, {{0, 0}, {1, 1}, {2, 0}, {10, 0}, {11, 1}, {12, 0}}, {0, 0, 0, 1, 1, 1, 2, 2, 2}, {}};
  ASSERT_EQ(CheckSpline(c.View()), GeomStatus::Ok);
  auto ws = Workspace();
  CollectPoints out;
  ASSERT_EQ(FlattenSpline(c.View(), 0.01, *ws, out), GeomStatus::Ok);
  bool sawEnd = false, sawStart = false;
  for (const Vec2& p : out.points) {
    sawEnd = sawEnd || (p.x == 2 && p.y == 0);
    sawStart = sawStart || (p.x == 10 && p.y == 0);
  }
  EXPECT_TRUE(sawEnd);
  EXPECT_TRUE(sawStart);
}

// The polyline and the curve lie within the tolerance of each other in both
// directions, checked against dense samples of the curve, for random
// curves of every kind; and the flattening is not wasteful.
TEST(FlattenSpline, WithinToleranceBothWaysOnRandomCurves) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> coord(-200.0, 200.0);
  std::uniform_real_distribution<double> weight(0.2, 5.0);
  std::uniform_real_distribution<double> gap(0.0, 3.0);
  auto ws = Workspace();
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    Curve c;
    c.degree = 1 + round % 5;
    const std::size_t n = static_cast<std::size_t>(c.degree + 1 + round % 7);
    for (std::size_t i = 0; i < n; ++i) c.points.push_back({coord(rng), coord(rng)});
    const bool clamped = round % 3 != 0;
    double knot = 0.0;
    for (std::size_t i = 0; i < n + static_cast<std::size_t>(c.degree) + 1; ++i) {
      const bool end = i <= static_cast<std::size_t>(c.degree) || i >= n;
      if (!(clamped && end) && i > 0) knot += round % 2 ? gap(rng) : 1.0;
      c.knots.push_back(knot);
    }
    if (round % 4 == 1)
      for (std::size_t i = 0; i < n; ++i) c.weights.push_back(weight(rng));
    if (CheckSpline(c.View()) != GeomStatus::Ok) continue;  // random gaps may empty the range
    const double tolerance = round % 2 ? 0.01 : 0.5;
    CollectPoints out;
    ASSERT_EQ(FlattenSpline(c.View(), tolerance, *ws, out), GeomStatus::Ok);

    // Dense samples of every span, its ends included (corners of a degree 1
    // curve or at multiple knots stay corners): within about 1e-4 of the curve.
    std::vector<Vec2> dense;
    for (std::size_t span = static_cast<std::size_t>(c.degree); span < n; ++span) {
      const double a = c.knots[span], b = c.knots[span + 1];
      if (!(a < b)) continue;
      for (int i = 0; i <= 1000; ++i)
        dense.push_back(SplinePoint(c.View(), a + (b - a) * i / 1000));
    }
    for (std::size_t i = 0; i < dense.size(); i += 3)
      ASSERT_LE(DistanceToPolyline(dense[i], out.points), tolerance * (1 + 1e-9));
    for (std::size_t i = 0; i + 1 < out.points.size(); ++i) {
      for (double f : {0.0, 0.25, 0.5, 0.75}) {
        const Vec2 a = out.points[i], b = out.points[i + 1];
        const Vec2 q{a.x + f * (b.x - a.x), a.y + f * (b.y - a.y)};
        ASSERT_LE(DistanceToPolyline(q, dense), tolerance + 1e-3);
      }
    }
  }
}

TEST(FlattenSpline, LimitsAndBadArguments) {
  const Curve c{3, {{0, 0}, {1, 2}, {3, 2}, {4, 0}}, {0, 0, 0, 0, 1, 1, 1, 1}, {}};
  auto ws = Workspace();
  CollectPoints out;
  EXPECT_EQ(FlattenSpline(c.View(), 0.0, *ws, out), GeomStatus::BadTolerance);
  EXPECT_EQ(FlattenSpline(c.View(), -1.0, *ws, out), GeomStatus::BadTolerance);
  EXPECT_EQ(FlattenSpline(c.View(), std::nan(""), *ws, out), GeomStatus::BadTolerance);
  EXPECT_TRUE(out.points.empty());

  std::vector<Vec2> three(3);
  PointBuffer small(three);
  EXPECT_EQ(FlattenSpline(c.View(), 0.01, *ws, small), GeomStatus::SinkFull);
  EXPECT_EQ(small.Points().size(), 3u);

  // A tolerance below the rounding of the coordinates cannot be met: the
  // call stops at its point limit instead of running on.
  struct Counter final : PointSink {
    std::size_t count = 0;
    bool Add(Vec2) override { return ++count, true; }
  } counter;
  EXPECT_EQ(FlattenSpline(c.View(), 1e-300, *ws, counter), GeomStatus::TooManySegments);
  EXPECT_EQ(counter.count, kMaxSplinePoints);
}

TEST(MakeClampedKnots, ValuesAndLimits) {
  std::vector<double> knots(9);
  ASSERT_EQ(MakeClampedKnots(5, 3, knots), GeomStatus::Ok);
  EXPECT_EQ(knots, (std::vector<double>{0, 0, 0, 0, 1, 2, 2, 2, 2}));
  EXPECT_EQ(MakeClampedKnots(5, 3, std::span<double>(knots).first(8)),
            GeomStatus::KnotCountMismatch);
  EXPECT_EQ(MakeClampedKnots(3, 3, knots), GeomStatus::TooFewControlPoints);
  EXPECT_EQ(MakeClampedKnots(5, 0, knots), GeomStatus::DegreeOutOfRange);
  EXPECT_EQ(MakeClampedKnots(kMaxSplineControlPoints + 1, 3, knots),
            GeomStatus::TooManyControlPoints);
}

SplineCurve FitCurve(const SplineWorkspace& ws, std::vector<Vec2>& points) {
  points.clear();
  for (std::size_t i = 0; i < ws.FitControlCount; ++i)
    points.push_back({ws.FitControlPoints[i].x, ws.FitControlPoints[i].y});
  return {3, points, std::span<const double>(ws.FitKnots.data(), ws.FitControlCount + 4), {}};
}

// The curve passes through every fit point (at its chord-length parameter),
// starts in the given tangent direction, and two points give a line.
TEST(InterpolateFitPoints, PassesThroughTheFitPoints) {
  auto ws = Workspace();
  std::vector<Vec2> control;
  const std::vector<Vec3> fit{{0, 0, 0}, {3, 4, 0}, {6, 0, 0}, {10, 1, 0}, {12, 8, 0}};
  for (const bool tangents : {false, true}) {
    SCOPED_TRACE(tangents);
    const Vec3 start{0, 1, 0}, end{1, 0, 0};
    ASSERT_EQ(
        InterpolateFitPoints(fit, tangents ? &start : nullptr, tangents ? &end : nullptr, *ws),
        GeomStatus::Ok);
    ASSERT_EQ(ws->FitControlCount, fit.size() + 2);
    const SplineCurve s = FitCurve(*ws, control);
    ASSERT_EQ(CheckSpline(s), GeomStatus::Ok);
    // Chord lengths 5, 5, sqrt(17), sqrt(53).
    const double total = 10 + std::sqrt(17.0) + std::sqrt(53.0);
    const double t[] = {0, 5 / total, 10 / total, (10 + std::sqrt(17.0)) / total, 1};
    for (std::size_t i = 0; i < fit.size(); ++i) {
      const Vec2 p = SplinePoint(s, t[i]);
      EXPECT_NEAR(p.x, fit[i].x, 1e-12);
      EXPECT_NEAR(p.y, fit[i].y, 1e-12);
    }
    if (tangents) {
      // The first control points run along the tangent: (0, 0) to (0, y).
      EXPECT_EQ(control[1].x, 0.0);
      EXPECT_GT(control[1].y, 0.0);
      EXPECT_EQ(control[5].y, 8.0);
      EXPECT_LT(control[5].x, 12.0);
    }
  }

  // One duplicate; read into the workspace's own buffer, as a reader would.
  const Vec3 two[] = {{1, 1, 0}, {1, 1, 0}, {5, 4, 0}};
  std::copy(std::begin(two), std::end(two), ws->FitPoints.begin());
  ASSERT_EQ(InterpolateFitPoints(std::span(ws->FitPoints).first(3), nullptr, nullptr, *ws),
            GeomStatus::Ok);
  const SplineCurve line = FitCurve(*ws, control);
  for (double u : {0.0, 0.3, 0.8, 1.0}) {
    const Vec2 p = SplinePoint(line, u);
    EXPECT_NEAR((p.x - 1) * 3 - (p.y - 1) * 4, 0.0, 1e-12);   // on the line
    EXPECT_NEAR(std::hypot(p.x - 1, p.y - 1), 5 * u, 1e-12);  // at its chord length
  }
}

TEST(InterpolateFitPoints, RefusesWhatCannotBeInterpolated) {
  auto ws = Workspace();
  const std::vector<Vec3> one{{1, 1, 0}, {1, 1, 0}};
  EXPECT_EQ(InterpolateFitPoints(one, nullptr, nullptr, *ws), GeomStatus::TooFewFitPoints);
  EXPECT_EQ(InterpolateFitPoints({}, nullptr, nullptr, *ws), GeomStatus::TooFewFitPoints);
  const std::vector<Vec3> bad{{0, 0, 0}, {std::nan(""), 1, 0}};
  EXPECT_EQ(InterpolateFitPoints(bad, nullptr, nullptr, *ws), GeomStatus::BadPoint);
  const std::vector<Vec3> close{{0, 0, 0}, {1e-300, 0, 0}, {1, 0, 0}};
  EXPECT_EQ(InterpolateFitPoints(close, nullptr, nullptr, *ws), GeomStatus::FitPointsTooClose);
  const std::vector<Vec3> many(kMaxFitPoints + 1);
  EXPECT_EQ(InterpolateFitPoints(many, nullptr, nullptr, *ws), GeomStatus::TooManyFitPoints);
  EXPECT_EQ(ws->FitControlCount, 0u);
}

// The largest interpolation fits its buffers and its curve passes
// through the points.
TEST(InterpolateFitPoints, AtTheLimit) {
  auto ws = Workspace();
  std::vector<Vec3> fit;
  for (std::size_t i = 0; i < kMaxFitPoints; ++i) {
    const double a = static_cast<double>(i) * 0.01;
    fit.push_back({a * std::cos(a), a * std::sin(a), 0});
  }
  ASSERT_EQ(InterpolateFitPoints(fit, nullptr, nullptr, *ws), GeomStatus::Ok);
  EXPECT_EQ(ws->FitControlCount, kMaxSplineControlPoints);
  std::vector<Vec2> control;
  const SplineCurve s = FitCurve(*ws, control);
  ASSERT_EQ(CheckSpline(s), GeomStatus::Ok);
  const Vec2 end = SplinePoint(s, 1.0);
  EXPECT_NEAR(end.x, fit.back().x, 1e-9);
  EXPECT_NEAR(end.y, fit.back().y, 1e-9);
  const Vec2 middle = SplinePoint(s, ws->FitKnots[2000 + 3]);
  EXPECT_NEAR(middle.x, fit[2000].x, 1e-9);
  EXPECT_NEAR(middle.y, fit[2000].y, 1e-9);
}

}  // namespace
}  // namespace dz
