// 3DFACE: a line record per visible edge, the corners projected onto the
// drawing's plane; the R12 reader skips it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/limits.h"
#include "support/blocks_support.h"
#include "support/entities_support.h"
#include "support/modern_support.h"

namespace dz::test {
namespace {

constexpr double kF = kUnitFactor;

// Corners (0, 0, 0), (2, 0, 1), (2, 1, 2) and (0, 1, 3), or a triangle.
std::vector<Group> Face(const std::string& flags, bool triangle = false) {
  std::vector<Group> g = {{0, "3DFACE"},     {5, "5A"}, {100, "AcDbEntity"}, {8, "0"},
                          {100, "AcDbFace"}, {10, "0"}, {20, "0"},           {30, "0"},
                          {11, "2"},         {21, "0"}, {31, "1"},           {12, "2"},
                          {22, "1"},         {32, "2"}};
  if (triangle)
    g.insert(g.end(), {{13, "2"}, {23, "1"}, {33, "2"}});
  else
    g.insert(g.end(), {{13, "0"}, {23, "1"}, {33, "3"}});
  if (!flags.empty()) g.push_back({70, flags});
  return g;
}

using Edge = std::pair<std::pair<double, double>, std::pair<double, double>>;

std::vector<Edge> EdgesOf(const RunResult& r) {
  EXPECT_TRUE(r.ok) << (r.messages.empty() ? "" : r.messages.back());
  std::vector<Edge> edges;
  for (const ZrgRecord& rec : RecordsOf(r.zrg)) {
    EXPECT_EQ(rec.ObjectKind, KindLine);
    edges.push_back({{rec.Entries[0].X / kF, rec.Entries[0].Y / kF},
                     {rec.Entries[1].X / kF, rec.Entries[1].Y / kF}});
  }
  return edges;
}

RunResult ConvertModern(const std::vector<Group>& entities, const std::string& version = "AC1015") {
  return Convert(ModernDxf({.version = version, .entities = entities}), {.inMemory = true});
}

TEST(Face3d, RecordBytes) {
  const std::vector<std::string> records = Records(ConvertModern(Face("14")).zrg);
  ASSERT_EQ(records.size(), 1u);  // only the first edge is visible
  EXPECT_EQ(Hex(records[0]), Hex(FromHex("00 00 00 00 00 00 00 00 00 00 00 00 7e 00 00 00 5a 00"
                                         "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
                                         "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
                                         "00 00 00 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00"
                                         "00 00 00 00 00 00 00 00 01 00 00 00 00 00 02 00 19 00"
                                         "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
                                         "00 80 83 c0 ca a1 45 66 49 40 00 00 00 00 00 00 00 00")));
}

TEST(Face3d, HiddenEdges) {
  const Edge e1{{0, 0}, {2, 0}}, e2{{2, 0}, {2, 1}}, e3{{2, 1}, {0, 1}}, e4{{0, 1}, {0, 0}};
  struct Case {
    std::string flags;
    bool triangle;
    std::vector<Edge> edges;
  };
  const Case cases[] = {
      {"", false, {e1, e2, e3, e4}},
      {"0", false, {e1, e2, e3, e4}},
      {"1", false, {e2, e3, e4}},
      {"2", false, {e1, e3, e4}},
      {"4", false, {e1, e2, e4}},
      {"8", false, {e1, e2, e3}},
      {"5", false, {e2, e4}},
      {"15", false, {}},
      // A triangle: its fourth corner is its third, and that edge is none.
      {"0", true, {e1, e2, {{2, 1}, {0, 0}}}},
      {"4", true, {e1, e2, {{2, 1}, {0, 0}}}},
      {"8", true, {e1, e2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags + (c.triangle ? " triangle" : ""));
    EXPECT_EQ(EdgesOf(ConvertModern(Face(c.flags, c.triangle))), c.edges);
  }
  // A face given with three corners only is the same triangle.
  std::vector<Group> three = Face("0", true);
  three.resize(three.size() - 4);
  EXPECT_EQ(EdgesOf(ConvertModern(three)), (std::vector<Edge>{e1, e2, {{2, 1}, {0, 0}}}));
}

TEST(Face3d, InABlock) {
  const RunResult r = Convert(ModernDxf({.blocks = Block("F", "0", "0", Face("0")),
                                         .entities = Insert("F", "10", "20", {{41, "-1"}})}),
                              {.inMemory = true});
  const std::vector<Edge> edges = EdgesOf(r);
  ASSERT_EQ(edges.size(), 4u);
  EXPECT_EQ(edges[0], (Edge{{10, 20}, {8, 20}}));
}

TEST(Face3d, InABlockStandingOutOfThePlane) {
  // Extrusion +X: the block's x, y, z go to the world's Y, Z, X, so a
  // corner (x, y, z) is drawn at (z, x), and its Z counts.
  const RunResult r =
      Convert(ModernDxf({.blocks = Block("F", "0", "0", Face("0")),
                         .entities = Insert("F", "0", "0", {{210, "1"}, {220, "0"}, {230, "0"}})}),
              {.inMemory = true});
  EXPECT_EQ(EdgesOf(r), (std::vector<Edge>{
                            {{0, 0}, {1, 2}}, {{1, 2}, {2, 2}}, {{2, 2}, {3, 0}}, {{3, 0}, {0, 0}}}));
}

TEST(Face3d, TheR12ReaderSkipsIt) {
  const RunResult r = ConvertModern(Join({Face("0"), Line("0", "0", "1", "1")}), "AC1009");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(RecordsOf(r.zrg).size(), 1u);
  ASSERT_GE(r.report->TypeCount, 1);
  EXPECT_EQ(std::string(r.report->Types[0].Name), "3DFACE");
  EXPECT_EQ(r.report->Types[0].Skipped[static_cast<int>(SkipReason::Unsupported)], 1u);
  EXPECT_EQ(r.report->Types[0].Converted, 0u);
}

}  // namespace
}  // namespace dz::test
