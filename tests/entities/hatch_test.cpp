// HATCH in the modern reader: the region of its boundary paths filled by
// triangles (by slabs where rings touch), its pattern drawn as its boundary,
// its limits; golden bytes of one filled triangle.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/limits.h"
#include "core/run_report.h"
#include "geom/angles.h"
#include "geom/triangulate.h"
#include "support/blocks_support.h"
#include "support/modern_support.h"

namespace dz::test {
namespace {

constexpr double kF = kUnitFactor;

RunResult ConvertModern(const ModernParts& parts) {
  RunOptions options;
  options.inMemory = true;
  return Convert(ModernDxf(parts), options);
}

const EntityTypeCounts* CountsOf(const RunResult& r, const std::string& type) {
  for (int i = 0; i < r.report->TypeCount; ++i)
    if (type == r.report->Types[i].Name) return &r.report->Types[i];
  return nullptr;
}

std::string Num(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.17g", v);
  return buffer;
}

struct Pt {
  double x, y;
};

// A boundary path: its flags and its groups after them.
struct Path {
  int flags;
  std::vector<Group> groups;
};

// A polyline path; bulges after each vertex.
Path PolylinePath(const std::vector<Pt>& points, const std::vector<double>& bulges = {},
                  int flags = 3) {
  Path p{flags, {{72, bulges.empty() ? "0" : "1"}, {73, "1"}, {93, std::to_string(points.size())}}};
  for (std::size_t i = 0; i < points.size(); ++i) {
    p.groups.insert(p.groups.end(), {{10, Num(points[i].x)}, {20, Num(points[i].y)}});
    if (!bulges.empty()) p.groups.push_back({42, Num(bulges[i])});
  }
  return p;
}

std::vector<Group> LineEdge(Pt a, Pt b) {
  return {{72, "1"}, {10, Num(a.x)}, {20, Num(a.y)}, {11, Num(b.x)}, {21, Num(b.y)}};
}

std::vector<Group> ArcEdge(Pt c, double r, double start, double end, bool ccw) {
  return {{72, "2"},        {10, Num(c.x)}, {20, Num(c.y)},       {40, Num(r)},
          {50, Num(start)}, {51, Num(end)}, {73, ccw ? "1" : "0"}};
}

Path EdgePath(const std::vector<std::vector<Group>>& edges, int flags = 1) {
  Path p{flags, {{93, std::to_string(edges.size())}}};
  for (const std::vector<Group>& e : edges) p.groups.insert(p.groups.end(), e.begin(), e.end());
  p.groups.push_back({97, "0"});
  return p;
}

// The closed polygon's edges, corner to corner.
Path Square(double x0, double y0, double x1, double y1, int flags = 1) {
  return EdgePath({LineEdge({x0, y0}, {x1, y0}), LineEdge({x1, y0}, {x1, y1}),
                   LineEdge({x1, y1}, {x0, y1}), LineEdge({x0, y1}, {x0, y0})},
                  flags);
}

std::vector<Group> Hatch(const std::vector<Path>& paths, bool solid = true, int style = 0) {
  std::vector<Group> g = {{0, "HATCH"},
                          {5, "A0"},
                          {100, "AcDbEntity"},
                          {8, "0"},
                          {62, "1"},
                          {100, "AcDbHatch"},
                          {10, "0"},
                          {20, "0"},
                          {30, "0"},
                          {210, "0"},
                          {220, "0"},
                          {230, "1"},
                          {2, solid ? "SOLID" : "ANSI31"},
                          {70, solid ? "1" : "0"},
                          {71, "0"},
                          {91, std::to_string(paths.size())}};
  for (const Path& p : paths) {
    g.push_back({92, std::to_string(p.flags)});
    g.insert(g.end(), p.groups.begin(), p.groups.end());
  }
  g.insert(g.end(), {{75, std::to_string(style)}, {76, "1"}});
  if (!solid)
    g.insert(g.end(), {{52, "0"},
                       {41, "1"},
                       {77, "0"},
                       {78, "1"},
                       {53, "45"},
                       {43, "0"},
                       {44, "0"},
                       {45, "-0.1"},
                       {46, "0.1"},
                       {79, "0"}});
  g.insert(g.end(), {{98, "1"}, {10, "5"}, {20, "5"}});
  return g;
}

bool InBox(Pt p, double x0, double y0, double x1, double y1) {
  return p.x > x0 && p.x < x1 && p.y > y0 && p.y < y1;
}

double Area(const ZrgRecord& r) {
  double twice = 0.0;
  for (std::size_t i = 0; i < 4; ++i) {
    const ZrgEntry& a = r.Entries[i];
    const ZrgEntry& b = r.Entries[(i + 1) % 4];
    twice += a.X * b.Y - b.X * a.Y;
  }
  return twice / 2.0 / (kF * kF);  // in square drawing units, counter-clockwise positive
}

TEST(ModernHatch, FilledRegionsOfTheirBoundaryPaths) {
  const double circle = kPi * 25;
  // Flattened curves lie inside: the region loses at most the tolerance
  // (0.01 ZRG units) along the boundary.
  const double curved = 0.01 / kF * 2 * kPi * 5 * 2;
  struct Case {
    const char* name;
    std::vector<Path> paths;
    int style;
    double area, within;
    std::function<bool(Pt)> inside;
    bool triangles = true;  // every record a triangle: its fourth corner its third
  } cases[] = {
      {"a square as a polyline path",
       {PolylinePath({{0, 0}, {10, 0}, {10, 10}, {0, 10}})},
       0,
       100,
       1e-9,
       [](Pt p) { return InBox(p, 0, 0, 10, 10); }},
      {"a square with a hole",
       {Square(0, 0, 10, 10), Square(2, 2, 4, 4, 0)},
       0,
       96,
       1e-9,
       [](Pt p) { return InBox(p, 0, 0, 10, 10) && !InBox(p, 2, 2, 4, 4); }},
      {"a hole with an island in it",
       {Square(0, 0, 10, 10), Square(1, 1, 9, 9, 0), Square(3, 3, 7, 7, 0)},
       0,
       52,
       1e-9,
       [](Pt p) {
         return InBox(p, 0, 0, 10, 10) && (!InBox(p, 1, 1, 9, 9) || InBox(p, 3, 3, 7, 7));
       }},
      {"style 1: the outermost path only",
       {Square(0, 0, 10, 10), Square(2, 2, 4, 4, 0)},
       1,
       100,
       1e-9,
       [](Pt p) { return InBox(p, 0, 0, 10, 10); }},
      {"a circle of two arc edges stored clockwise (73 = 0)",
       {EdgePath({ArcEdge({5, 5}, 5, 0, 180, false), ArcEdge({5, 5}, 5, 180, 360, false)})},
       0,
       circle,
       curved,
       [](Pt p) { return std::hypot(p.x - 5, p.y - 5) < 5; }},
      {"a circle of two bulged polyline segments",
       {PolylinePath({{0, 5}, {10, 5}}, {1, 1})},
       0,
       circle,
       curved,
       [](Pt p) { return std::hypot(p.x - 5, p.y - 5) < 5; }},
      {"a spline edge of collinear control points",
       {EdgePath({LineEdge({0, 0}, {10, 0}),
                  LineEdge({10, 0}, {10, 10}),
                  {{72, "4"}, {94, "3"},  {73, "0"},  {74, "0"},  {95, "8"}, {96, "4"},
                   {40, "0"}, {40, "0"},  {40, "0"},  {40, "0"},  {40, "1"}, {40, "1"},
                   {40, "1"}, {40, "1"},  {10, "10"}, {20, "10"}, {10, "7"}, {20, "10"},
                   {10, "3"}, {20, "10"}, {10, "0"},  {20, "10"}},
                  LineEdge({0, 10}, {0, 0})})},
       0,
       100,
       1e-9,
       [](Pt p) { return InBox(p, 0, 0, 10, 10); }},
      {"edges out of order and backwards",
       {EdgePath({LineEdge({0, 0}, {10, 0}), LineEdge({10, 10}, {10, 0}),
                  LineEdge({0, 10}, {10, 10}), LineEdge({0, 0}, {0, 10})})},
       0,
       100,
       1e-9,
       [](Pt p) { return InBox(p, 0, 0, 10, 10); }},
      {"a ring that touches itself",
       {PolylinePath({{0, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 2}, {1, 1}})},
       0,
       2,
       1e-9,
       [](Pt p) { return std::fabs(p.x - 1) < std::fabs(p.y - 1); }},
      {"a ring of three points on a line beside a square",
       {PolylinePath({{20, 0}, {21, 0}, {22, 0}}), Square(0, 0, 10, 10)},
       0,
       100,
       1e-9,
       [](Pt p) { return InBox(p, 0, 0, 10, 10); }},
      // Flattened, the inner circle crosses the chords of the outer one near
      // where they touch: slivers within the tolerance of the hole are filled.
      {"circles that touch inside each other",
       {EdgePath({ArcEdge({0, 0}, 5, 0, 360, true)}),
        EdgePath({ArcEdge({2.5, 0}, 2.5, 0, 360, true)})},
       0,
       circle - kPi * 6.25,
       curved,
       [](Pt p) {
         return std::hypot(p.x, p.y) < 5 && std::hypot(p.x - 2.5, p.y) > 2.5 - 0.01 / kF;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = ConvertModern({.entities = Hatch(c.paths, true, c.style)});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.report->FaultCount, 0u);
    double area = 0.0;
    for (const ZrgRecord& rec : RecordsOf(r.zrg)) {
      ASSERT_EQ(rec.ObjectKind, KindFilled);
      EXPECT_EQ(rec.OutlineMode, 0);
      EXPECT_EQ(rec.FillMode, 2);
      EXPECT_EQ(rec.Color1, 0x0000FFu);
      ASSERT_EQ(rec.Entries.size(), 4u);
      if (c.triangles) {
        EXPECT_EQ(rec.Entries[3].X, rec.Entries[2].X);
        EXPECT_EQ(rec.Entries[3].Y, rec.Entries[2].Y);
      }
      const double a = Area(rec);
      EXPECT_GE(a, -1e-12) << "counter-clockwise, up to rounding";
      area += a;
      // The centre of the polygon's corners lies inside the region.
      const int corners = c.triangles ? 3 : 4;
      Pt centre{0, 0};
      for (int i = 0; i < corners; ++i) {
        centre.x += rec.Entries[static_cast<std::size_t>(i)].X / kF / corners;
        centre.y += rec.Entries[static_cast<std::size_t>(i)].Y / kF / corners;
      }
      if (a > 1e-9) {
        EXPECT_TRUE(c.inside(centre)) << centre.x << " " << centre.y;
      }
    }
    EXPECT_NEAR(area, c.area, c.within);
  }
}

TEST(ModernHatch, APatternIsDrawnByItsBoundary) {
  const RunResult r =
      ConvertModern({.entities = Hatch({Square(0, 0, 10, 10), Square(2, 2, 4, 4, 0)}, false)});
  const std::vector<LineRecord> lines = LineRecords(r.zrg);
  EXPECT_EQ(lines.size(), 8u);
  EXPECT_EQ(r.records, 8u);
  EXPECT_EQ(r.report->UnfilledPatterns, 1u);
  EXPECT_EQ(CountsOf(r, "HATCH")->Approximated, 1u);
}

TEST(ModernHatch, PastTheLimitOfRingVerticesItIsSkipped) {
  std::vector<Pt> points;
  for (std::size_t i = 0; i <= kMaxRingVertices; ++i) {
    const double t = 2 * kPi * static_cast<double>(i) / (kMaxRingVertices + 1);
    points.push_back({std::cos(t), std::sin(t)});
  }
  const RunResult r = ConvertModern({.entities = Hatch({PolylinePath(points)})});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.records, 0u);
  EXPECT_EQ(CountsOf(r, "HATCH")->Skipped[static_cast<int>(SkipReason::OverLimit)], 1u);
}

constexpr const char* kGoldenTriangle =
    "000000000000000000000000"                                          // reserved
    "a2000000"                                                          // RecordLength 162
    "5a00"                                                              // HeaderLength 90
    "0000000000000000000000000000000000000000000000000000000000000000"  // RecordBox
    "00000000000000000000"                                              // reserved
    "0600"                                                              // kind 6: filled polygon
    "0000"                                                              // layer 0
    "00000000"                                                          // object 0
    "ff000000ff000000ff000000"                                          // red, three times
    "0000"                                                              // outline 0
    "0200"                                                              // fill 2
    "0000"                                                              // reserved
    "0200"                                                              // line type 2
    "1900"                                                              // width 25
    // corners (1, 0), (0, 1), (0, 0) and (0, 0) again, the last flagged
    "000083c0caa1456639400000000000000000"
    "0000000000000000000083c0caa145663940"
    "000000000000000000000000000000000000"
    "008000000000000000000000000000000000";

// One triangle: a filled polygon record (kind 6, outline 0, fill 2) whose
// fourth corner is its third.
TEST(ModernHatch, GoldenBytesOfATriangle) {
  const RunResult r = ConvertModern({.entities = Hatch({PolylinePath({{0, 0}, {1, 0}, {0, 1}})})});
  const std::vector<std::string> records = Records(r.zrg);
  ASSERT_EQ(records.size(), 1u);
  std::string hex;
  for (const char c : records[0]) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(c));
    hex += two;
  }
  EXPECT_EQ(hex, kGoldenTriangle);
}

}  // namespace
}  // namespace dz::test
