// DIMENSION, ARC_DIMENSION and ACAD_TABLE drawn by their anonymous blocks,
// and LEADER by its lines and arrowhead.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/limits.h"
#include "core/run_report.h"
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

std::vector<Group> Dimension(const std::string& type, const std::string& block,
                             const std::vector<Group>& more = {}) {
  std::vector<Group> g = {
      {0, type},  {5, "80"}, {100, "AcDbEntity"}, {8, "DIMS"}, {100, "AcDbDimension"},
      {2, block}, {10, "7"}, {20, "8"},           {11, "3"},   {21, "4"},
      {70, "32"}};
  g.insert(g.end(), more.begin(), more.end());
  return g;
}

// The dimension block: a line in BYBLOCK colour, a definition point on
// DEFPOINTS and a text.
const std::vector<Group> kDimensionBlock = ModernBlock(
    "*D1", Join({ModernLine("0", "0", "4", "0", {{62, "0"}}),
                 {{0, "POINT"}, {8, "DEFPOINTS"}, {10, "0"}, {20, "0"}},
                 {{0, "MTEXT"}, {8, "0"}, {10, "2"}, {20, "1"}, {40, "1"}, {1, "4.00"}}}));

TEST(ModernDimension, DrawnByItsBlockAtTheOrigin) {
  for (const char* type : {"DIMENSION", "ARC_DIMENSION"}) {
    SCOPED_TRACE(type);
    const RunResult r =
        ConvertModern({.blocks = kDimensionBlock, .entities = Dimension(type, "*D1", {{62, "1"}})});
    ASSERT_TRUE(r.ok);
    const std::vector<ZrgRecord> records = RecordsOf(r.zrg);
    ASSERT_EQ(records.size(), 2u) << "the line and the text; the point on DEFPOINTS not drawn";
    EXPECT_EQ(records[0].ObjectKind, KindLine);
    EXPECT_NEAR(records[0].Entries[1].X, 4 * kF, 1e-9) << "not moved by the definition point";
    EXPECT_EQ(records[0].Color1, 0x0000FFu) << "BYBLOCK: the dimension's red";
    EXPECT_EQ(records[1].ObjectKind, KindText);
    EXPECT_EQ(CountsOf(r, type)->Converted, 1u);
    EXPECT_EQ(r.report->NotDrawn[static_cast<int>(NotDrawnReason::Defpoints)], 1u);
  }
}

TEST(ModernDimension, TheCloneOffsetMovesIt) {
  const RunResult r =
      ConvertModern({.blocks = kDimensionBlock,
                     .entities = Dimension("DIMENSION", "*D1", {{12, "10"}, {22, "20"}})});
  const std::vector<LineRecord> lines = LineRecords(r.zrg);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NEAR(lines[0].x1, 10 * kF, 1e-9);
  EXPECT_NEAR(lines[0].y1, 20 * kF, 1e-9);
}

TEST(ModernDimension, WithoutItsBlockItIsReported) {
  for (const std::vector<Group>& dimension :
       {Dimension("DIMENSION", "*D7"),
        std::vector<Group>{{0, "DIMENSION"}, {8, "0"}, {10, "0"}, {20, "0"}}}) {
    const RunResult r = ConvertModern({.blocks = kDimensionBlock, .entities = dimension});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.records, 0u);
    EXPECT_EQ(CountsOf(r, "DIMENSION")->Skipped[static_cast<int>(SkipReason::UndefinedBlock)], 1u);
  }
}

TEST(ModernTable, DrawnByItsBlockAtItsInsertionPoint) {
  // The table's own groups repeat 2, 10 and 20 after those of its block
  // reference: the first ones count.
  const RunResult r = ConvertModern({.blocks = ModernBlock("*T1", ModernLine("0", "0", "1", "0")),
                                     .entities = {{0, "ACAD_TABLE"},
                                                  {8, "0"},
                                                  {100, "AcDbBlockReference"},
                                                  {2, "*T1"},
                                                  {10, "5"},
                                                  {20, "6"},
                                                  {30, "0"},
                                                  {100, "AcDbTable"},
                                                  {2, "*T9"},
                                                  {10, "99"},
                                                  {20, "99"},
                                                  {1, "cell"}}});
  const std::vector<LineRecord> lines = LineRecords(r.zrg);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NEAR(lines[0].x1, 5 * kF, 1e-9);
  EXPECT_NEAR(lines[0].y2, 6 * kF, 1e-9);
}

std::vector<Group> Leader(const std::vector<std::pair<const char*, const char*>>& vertices,
                          const std::vector<Group>& more = {}) {
  std::vector<Group> g = {{0, "LEADER"}, {5, "90"},           {100, "AcDbEntity"},
                          {8, "0"},      {100, "AcDbLeader"}, {3, "Standard"}};
  g.insert(g.end(), more.begin(), more.end());
  g.push_back({76, std::to_string(vertices.size())});
  for (const auto& [x, y] : vertices) g.insert(g.end(), {{10, x}, {20, y}, {30, "0"}});
  return g;
}

// Its lines, then the closed filled arrowhead at the first vertex, pointing
// away from the second: $DIMASZ 0.5 × $DIMSCALE 2 long, a third of that wide.
TEST(ModernLeader, LinesAndArrowhead) {
  const std::vector<Group> header = {{9, "$DIMASZ"}, {40, "0.5"}, {9, "$DIMSCALE"}, {40, "2"}};
  const RunResult r =
      ConvertModern({.header = header, .entities = Leader({{"0", "0"}, {"4", "0"}, {"4", "3"}})});
  const std::vector<ZrgRecord> records = RecordsOf(r.zrg);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].ObjectKind, KindLine);
  EXPECT_EQ(records[1].ObjectKind, KindLine);
  const ZrgRecord& arrow = records[2];
  ASSERT_EQ(arrow.ObjectKind, KindFilled);
  EXPECT_EQ(arrow.FillMode, 2);
  // Counter-clockwise, the fourth corner the third.
  const double expected[4][2] = {{0, 0}, {1, -1.0 / 6}, {1, 1.0 / 6}, {1, 1.0 / 6}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(arrow.Entries[static_cast<std::size_t>(i)].X, expected[i][0] * kF, 1e-9) << i;
    EXPECT_NEAR(arrow.Entries[static_cast<std::size_t>(i)].Y, expected[i][1] * kF, 1e-9) << i;
  }
}

TEST(ModernLeader, WithoutArrowAsASplineAndTooShort) {
  const RunResult bare = ConvertModern({.entities = Leader({{"0", "0"}, {"4", "0"}}, {{71, "0"}})});
  EXPECT_EQ(bare.records, 1u);
  // Path type 1: the curve through the vertices, its ends at the first and
  // last of them.
  const RunResult spline = ConvertModern(
      {.entities = Leader({{"0", "0"}, {"4", "2"}, {"8", "0"}}, {{71, "0"}, {72, "1"}})});
  const std::vector<LineRecord> lines = LineRecords(spline.zrg);
  ASSERT_GT(lines.size(), 8u);
  EXPECT_NEAR(lines.front().x1, 0, 1e-9);
  EXPECT_NEAR(lines.back().x2, 8 * kF, 1e-9);
  EXPECT_EQ(CountsOf(spline, "LEADER")->Approximated, 1u);
  const RunResult one = ConvertModern({.entities = Leader({{"0", "0"}})});
  EXPECT_EQ(CountsOf(one, "LEADER")->Skipped[static_cast<int>(SkipReason::Fault)], 1u);
  EXPECT_EQ(one.report->Faults[0].error, Error::IncompleteEntity);
}

}  // namespace
}  // namespace dz::test
