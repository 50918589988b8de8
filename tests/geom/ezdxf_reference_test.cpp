// The geometry module against values that ezdxf computed for the same input
// (tests/geom/ezdxf_reference.txt, written by tests/geom/ezdxf_diff.py,
// which also holds the live check of the flattening): points of splines at
// given parameters, the control points of curves through fit points, and
// OCS axes and world points.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "geom/ocs.h"
#include "geom/spline.h"

namespace dz {
namespace {

// The reference file as lines of a tag and numbers.
struct Line {
  std::string tag;
  std::vector<double> values;
};

std::vector<Line> ReadReference() {
  std::ifstream in(std::string(DZ_SOURCE_DIR) + "/tests/geom/ezdxf_reference.txt");
  std::vector<Line> lines;
  std::string text;
  while (std::getline(in, text)) {
    if (text.empty() || text[0] == '#') continue;
    std::istringstream fields(text);
    Line line;
    fields >> line.tag;
    for (std::string v; fields >> v;) line.values.push_back(std::strtod(v.c_str(), nullptr));
    lines.push_back(std::move(line));
  }
  return lines;
}

std::size_t Count(double v) {
  return static_cast<std::size_t>(v);
}

TEST(EzdxfReference, SplinePointsAtParameters) {
  const std::vector<Line> lines = ReadReference();
  int curves = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].tag != "spline") continue;
    SCOPED_TRACE("spline at line " + std::to_string(i + 2));
    const std::vector<double>& head = lines[i].values;
    const int degree = static_cast<int>(head[0]);
    const std::vector<double>& c = lines[i + 1].values;
    std::vector<Vec2> points;
    for (std::size_t k = 0; k < Count(head[1]); ++k) points.push_back({c[2 * k], c[2 * k + 1]});
    const std::vector<double>& knots = lines[i + 2].values;
    const std::vector<double>& weights = lines[i + 3].values;
    const SplineCurve s{degree, points, knots, weights};
    ASSERT_EQ(CheckSpline(s), GeomStatus::Ok);
    const std::vector<double>& samples = lines[i + 4].values;
    for (std::size_t k = 0; k + 2 < samples.size(); k += 3) {
      const Vec2 p = SplinePoint(s, samples[k]);
      EXPECT_NEAR(p.x, samples[k + 1], 1e-9) << "t " << samples[k];
      EXPECT_NEAR(p.y, samples[k + 2], 1e-9) << "t " << samples[k];
    }
    ++curves;
  }
  EXPECT_GT(curves, 0) << "reference file missing or empty";
}

TEST(EzdxfReference, FitPointInterpolation) {
  const std::vector<Line> lines = ReadReference();
  auto ws = std::make_unique<SplineWorkspace>();
  int curves = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].tag != "fit") continue;
    SCOPED_TRACE("fit at line " + std::to_string(i + 2));
    const std::vector<double>& head = lines[i].values;
    const std::vector<double>& f = lines[i + 1].values;
    const std::vector<double>& t = lines[i + 2].values;
    const std::vector<double>& c = lines[i + 3].values;
    const std::vector<double>& knots = lines[i + 4].values;
    std::vector<Vec3> fit;
    for (std::size_t k = 0; k < Count(head[0]); ++k)
      fit.push_back({f[3 * k], f[3 * k + 1], f[3 * k + 2]});
    const Vec3 start{t.empty() ? 0 : t[0], t.empty() ? 0 : t[1], t.empty() ? 0 : t[2]};
    const Vec3 end{t.empty() ? 0 : t[3], t.empty() ? 0 : t[4], t.empty() ? 0 : t[5]};
    const bool tangents = head[1] == 2;
    ASSERT_EQ(
        InterpolateFitPoints(fit, tangents ? &start : nullptr, tangents ? &end : nullptr, *ws),
        GeomStatus::Ok);
    ASSERT_EQ(ws->FitControlCount, Count(head[2]));
    for (std::size_t k = 0; k < ws->FitControlCount; ++k) {
      EXPECT_NEAR(ws->FitControlPoints[k].x, c[3 * k], 1e-9) << "control point " << k;
      EXPECT_NEAR(ws->FitControlPoints[k].y, c[3 * k + 1], 1e-9) << "control point " << k;
      EXPECT_NEAR(ws->FitControlPoints[k].z, c[3 * k + 2], 1e-9) << "control point " << k;
    }
    ASSERT_EQ(knots.size(), ws->FitControlCount + 4);
    for (std::size_t k = 0; k < knots.size(); ++k) EXPECT_NEAR(ws->FitKnots[k], knots[k], 1e-15);
    ++curves;
  }
  EXPECT_GT(curves, 0) << "reference file missing or empty";
}

TEST(EzdxfReference, OcsAxesAndWorldPoints) {
  int extrusions = 0;
  for (const Line& line : ReadReference()) {
    if (line.tag != "ocs") continue;
    const std::vector<double>& v = line.values;
    SCOPED_TRACE(std::to_string(v[0]) + " " + std::to_string(v[1]) + " " + std::to_string(v[2]));
    OcsAxes axes;
    ASSERT_EQ(ArbitraryAxes({v[0], v[1], v[2]}, axes), GeomStatus::Ok);
    const Vec3 got[] = {axes.X, axes.Y, axes.Z};
    for (std::size_t a = 0; a < 3; ++a) {
      EXPECT_NEAR(got[a].x, v[6 + 3 * a], 1e-15);
      EXPECT_NEAR(got[a].y, v[7 + 3 * a], 1e-15);
      EXPECT_NEAR(got[a].z, v[8 + 3 * a], 1e-15);
    }
    const Vec3 w = OcsToWcs(axes, {v[4], v[5], v[3]});
    EXPECT_NEAR(w.x, v[15], 1e-12);
    EXPECT_NEAR(w.y, v[16], 1e-12);
    EXPECT_NEAR(w.z, v[17], 1e-12);
    Affine2 m;
    ASSERT_EQ(OcsMapToXy({v[0], v[1], v[2]}, v[3], m), GeomStatus::Ok);
    const Vec2 xy = MapPoint(m, {v[4], v[5]});
    EXPECT_NEAR(xy.x, v[15], 1e-12);
    EXPECT_NEAR(xy.y, v[16], 1e-12);
    ++extrusions;
  }
  EXPECT_GT(extrusions, 0) << "reference file missing or empty";
}

}  // namespace
}  // namespace dz
