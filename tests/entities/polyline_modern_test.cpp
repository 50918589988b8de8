// POLYLINE in the modern reader: fitted curves without their frame,
// widths per segment, the lineweight, 3D polylines, polygon meshes and
// polyface meshes as their edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "core/limits.h"
#include "support/blocks_support.h"
#include "support/modern_support.h"

namespace dz::test {
namespace {

constexpr double kF = kUnitFactor;

struct V {
  std::string x, y;
  std::vector<Group> more;
};

std::vector<Group> Polyline(const std::vector<Group>& header, const std::vector<V>& vertices) {
  std::vector<Group> g = {{0, "POLYLINE"},         {5, "40"}, {100, "AcDbEntity"}, {8, "0"},
                          {100, "AcDb2dPolyline"}, {10, "0"}, {20, "0"},           {30, "0"}};
  g.insert(g.end(), header.begin(), header.end());
  for (const V& v : vertices) {
    g.insert(g.end(), {{0, "VERTEX"},
                       {5, "41"},
                       {100, "AcDbEntity"},
                       {8, "0"},
                       {100, "AcDbVertex"},
                       {10, v.x},
                       {20, v.y},
                       {30, "0"}});
    g.insert(g.end(), v.more.begin(), v.more.end());
  }
  g.insert(g.end(), {{0, "SEQEND"}, {5, "49"}, {8, "0"}});
  return g;
}

std::vector<ZrgRecord> Convert(const std::vector<Group>& entities) {
  const RunResult r = test::Convert(ModernDxf({.entities = entities}), {.inMemory = true});
  EXPECT_TRUE(r.ok) << (r.messages.empty() ? "" : r.messages.back());
  return RecordsOf(r.zrg);
}

// The edges as unordered pairs of rounded points, in drawing units.
using Edge = std::pair<std::pair<long, long>, std::pair<long, long>>;
std::set<Edge> Edges(const std::vector<ZrgRecord>& records) {
  std::set<Edge> edges;
  for (const ZrgRecord& r : records) {
    auto p = [](const ZrgEntry& e) {
      return std::make_pair(std::lround(e.X / kF), std::lround(e.Y / kF));
    };
    const auto a = p(r.Entries[0]);
    const auto b = p(r.Entries[1]);
    edges.insert(a < b ? Edge{a, b} : Edge{b, a});
  }
  return edges;
}

TEST(ModernPolyline, AFittedCurveIsDrawnWithoutItsFrame) {
  // Vertex flag 16: a control point of the frame, not on the curve.
  const std::vector<ZrgRecord> records = Convert(Polyline({{70, "4"}}, {{"0", "0", {{70, "16"}}},
                                                                        {"0", "0", {{70, "8"}}},
                                                                        {"1", "1", {{70, "8"}}},
                                                                        {"5", "5", {{70, "16"}}},
                                                                        {"2", "0", {{70, "8"}}},
                                                                        {"2", "0", {{70, "16"}}}}));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(Edges(records), (std::set<Edge>{{{0, 0}, {1, 1}}, {{1, 1}, {2, 0}}}));
}

TEST(ModernPolyline, WidthsPerSegmentAndTheLineweight) {
  // Each segment takes its start vertex's widths, the first one too, or the
  // header's; without a width the lineweight.
  const std::vector<ZrgRecord> records =
      Convert(Polyline({{40, "1"}, {41, "1"}, {370, "35"}}, {{"0", "0", {{40, "2"}, {41, "4"}}},
                                                             {"1", "0", {}},
                                                             {"2", "0", {{40, "0"}, {41, "0"}}},
                                                             {"3", "0", {}}}));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].LineWidth, static_cast<uint16_t>(100 * 3 * kF));
  EXPECT_EQ(records[1].LineWidth, static_cast<uint16_t>(100 * 1 * kF));
  EXPECT_EQ(records[2].LineWidth, 35);
}

TEST(ModernPolyline, ClosedTwoVerticesWithBulgesAreACircle) {
  const std::vector<ZrgRecord> records =
      Convert(Polyline({{70, "1"}}, {{"0", "0", {{42, "1"}}}, {"2", "0", {{42, "1"}}}}));
  ASSERT_EQ(records.size(), 2u);
  for (const ZrgRecord& r : records) {
    EXPECT_EQ(r.ObjectKind, KindArc);
    EXPECT_NEAR(r.Entries[0].X, 1 * kF, 1e-9);  // the centre
    EXPECT_NEAR(r.Entries[0].Y, 0, 1e-9);
  }
}

TEST(ModernPolyline, A3dPolylineIsInWorldCoordinates) {
  // Its bulges and the extrusion do not apply.
  const std::vector<ZrgRecord> records = Convert(Polyline(
      {{70, "8"}, {210, "0"}, {220, "0"}, {230, "-1"}}, {{"1", "0", {{42, "1"}}}, {"2", "0", {}}}));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].ObjectKind, KindLine);
  EXPECT_EQ(Edges(records), (std::set<Edge>{{{1, 0}, {2, 0}}}));
  // A 2D polyline with the same extrusion lies in the mirrored plane.
  EXPECT_EQ(Edges(Convert(
                Polyline({{210, "0"}, {220, "0"}, {230, "-1"}}, {{"1", "0", {}}, {"2", "0", {}}}))),
            (std::set<Edge>{{{-2, 0}, {-1, 0}}}));
}

TEST(ModernPolyline, PolygonMeshesAsTheirGrid) {
  // 3 x 2 vertices, row by row.
  const std::vector<V> grid = {{"0", "0", {{70, "64"}}}, {"0", "1", {{70, "64"}}},
                               {"1", "0", {{70, "64"}}}, {"1", "1", {{70, "64"}}},
                               {"2", "0", {{70, "64"}}}, {"2", "1", {{70, "64"}}}};
  const std::set<Edge> open = {{{0, 0}, {0, 1}}, {{1, 0}, {1, 1}}, {{2, 0}, {2, 1}},
                               {{0, 0}, {1, 0}}, {{1, 0}, {2, 0}}, {{0, 1}, {1, 1}},
                               {{1, 1}, {2, 1}}};
  const std::vector<ZrgRecord> flat = Convert(Polyline({{70, "16"}, {71, "3"}, {72, "2"}}, grid));
  EXPECT_EQ(flat.size(), 7u);
  EXPECT_EQ(Edges(flat), open);
  // Closed in M: the last row joins the first; closed in N adds nothing to
  // a grid two wide.
  std::set<Edge> closed = open;
  closed.insert({{{0, 0}, {2, 0}}, {{0, 1}, {2, 1}}});
  const std::vector<ZrgRecord> ring = Convert(Polyline({{70, "49"}, {71, "3"}, {72, "2"}}, grid));
  EXPECT_EQ(ring.size(), 9u);
  EXPECT_EQ(Edges(ring), closed);
  // Fitted to a smooth surface: the control net (vertex flag 16) is left
  // out and the surface vertices lie on a grid of 73 x 74.
  std::vector<V> smooth = {{"9", "9", {{70, "80"}}}, {"9", "8", {{70, "80"}}}};
  for (const V& v : grid) smooth.push_back({v.x, v.y, {{70, "72"}}});
  EXPECT_EQ(Edges(Convert(Polyline(
                {{70, "20"}, {71, "1"}, {72, "2"}, {73, "3"}, {74, "2"}, {75, "6"}}, smooth))),
            open);
}

TEST(ModernPolyline, PolyfaceMeshesAsTheVisibleEdgesOfTheirFaces) {
  const std::vector<V> vertices = {
      {"0", "0", {{70, "192"}}},
      {"1", "0", {{70, "192"}}},
      {"1", "1", {{70, "192"}}},
      {"0", "1", {{70, "192"}}},
      // A face of four corners whose edge from the third is invisible, and a
      // triangle.
      {"0", "0", {{70, "128"}, {71, "1"}, {72, "2"}, {73, "-3"}, {74, "4"}}},
      {"0", "0", {{70, "128"}, {71, "1"}, {72, "3"}, {73, "4"}}},
  };
  const std::vector<ZrgRecord> records =
      Convert(Polyline({{70, "64"}, {71, "4"}, {72, "2"}}, vertices));
  EXPECT_EQ(records.size(), 6u);
  EXPECT_EQ(Edges(records), (std::set<Edge>{{{0, 0}, {1, 0}},
                                            {{1, 0}, {1, 1}},
                                            {{0, 0}, {0, 1}},
                                            {{0, 0}, {1, 1}},
                                            {{0, 1}, {1, 1}}}));
  // A face that names a vertex the mesh does not have is a fault of the
  // entity: skipped, and the drawing goes on.
  const RunResult bad = test::Convert(
      ModernDxf({.entities = Join(
                     {Polyline({{70, "64"}}, {{"0", "0", {{70, "192"}}},
                                              {"0", "0", {{70, "128"}, {71, "1"}, {72, "7"}}}}),
                      ModernLine("0", "0", "1", "0")})}),
      {.inMemory = true});
  ASSERT_TRUE(bad.ok);
  EXPECT_EQ(bad.report->FaultCount, 1u);
  EXPECT_EQ(bad.report->Faults[0].error, Error::IllegalValue);
  EXPECT_EQ(RecordsOf(bad.zrg).size(), 1u);
}

TEST(ModernPolyline, NotDrawnTakesItsVerticesWithIt) {
  const RunResult r = test::Convert(
      ModernDxf({.entities = Join({Polyline({{60, "1"}}, {{"0", "0", {}}, {"1", "0", {}}}),
                                   ModernLine("0", "0", "1", "0")})}),
      {.inMemory = true});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(RecordsOf(r.zrg).size(), 1u);
  for (int i = 0; i < r.report->TypeCount; ++i) {
    EXPECT_NE(std::string(r.report->Types[i].Name), "VERTEX");
    EXPECT_NE(std::string(r.report->Types[i].Name), "SEQEND");
  }
}

}  // namespace
}  // namespace dz::test
