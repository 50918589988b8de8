// INSERT in the modern reader: nested placements in the standard order
// (mirrored and non-uniform nests right), arrays along the rotated axes,
// the insert's plane, BYBLOCK and layer "0" taken from the insert, names of
// any case and with blanks, and inserts that are not drawn or cannot be.
#include <gtest/gtest.h>

#include "core/limits.h"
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

struct Seg {
  double x1, y1, x2, y2;
};

void ExpectSegment(const ZrgRecord& r, Seg s) {
  ASSERT_EQ(r.ObjectKind, KindLine);
  EXPECT_NEAR(r.Entries[0].X, s.x1 * kF, 1e-9);
  EXPECT_NEAR(r.Entries[0].Y, s.y1 * kF, 1e-9);
  EXPECT_NEAR(r.Entries[1].X, s.x2 * kF, 1e-9);
  EXPECT_NEAR(r.Entries[1].Y, s.y2 * kF, 1e-9);
}

TEST(ModernInsert, NestedPlacementsComposeInTheStandardOrder) {
  // INNER holds the line (0,0)-(1,0); OUTER places INNER at (2,0), turned by
  // 90 degrees; the drawing places OUTER with a scale. Each point goes
  // through INNER's placement first, then OUTER's.
  const std::vector<Group> blocks =
      Join({ModernBlock("INNER", ModernLine("0", "0", "1", "0")),
            ModernBlock("OUTER", ModernInsert("INNER", "2", "0", {{50, "90"}}))});
  struct Case {
    std::vector<Group> outer;
    Seg expected;
  } cases[] = {
      // Mirrored: x -> -x after the turn, not before.
      {{{41, "-1"}}, {-2, 0, -2, 1}},
      // Non-uniform: the scale acts in OUTER's axes, after the turn.
      {{{41, "2"}, {42, "1"}}, {4, 0, 4, 1}},
      {{{41, "1"}, {42, "3"}}, {2, 0, 2, 3}},
      // Turned as a whole.
      {{{50, "90"}}, {0, 2, -1, 2}},
  };
  for (const Case& c : cases) {
    const RunResult r =
        ConvertModern({.blocks = blocks, .entities = ModernInsert("OUTER", "0", "0", c.outer)});
    ASSERT_TRUE(r.ok) << r.messages.back();
    const std::vector<ZrgRecord> records = RecordsOf(r.zrg);
    ASSERT_EQ(records.size(), 1u);
    ExpectSegment(records[0], c.expected);
  }
}

TEST(ModernInsert, ArraysStepAlongTheTurnedAxesUnscaled) {
  const std::vector<Group> blocks = ModernBlock("B", ModernLine("0", "0", "1", "0"));
  const RunResult r = ConvertModern(
      {.blocks = blocks,
       .entities = ModernInsert(
           "B", "5", "0", {{41, "2"}, {50, "90"}, {70, "2"}, {71, "2"}, {44, "10"}, {45, "3"}})});
  ASSERT_TRUE(r.ok);
  const std::vector<ZrgRecord> records = RecordsOf(r.zrg);
  ASSERT_EQ(records.size(), 4u);
  // Rows outside, columns inside; the column step (10, 0) turned is (0, 10),
  // the row step (0, 3) turned is (-3, 0).
  ExpectSegment(records[0], {5, 0, 5, 2});
  ExpectSegment(records[1], {5, 10, 5, 12});
  ExpectSegment(records[2], {2, 0, 2, 2});
  ExpectSegment(records[3], {2, 10, 2, 12});
}

TEST(ModernInsert, TheInsertsPlane) {
  // Extrusion -Z: the insertion point and the block are in the mirrored plane.
  const RunResult r = ConvertModern(
      {.blocks = ModernBlock("B", ModernLine("0", "0", "1", "0")),
       .entities = ModernInsert("B", "1", "0", {{210, "0"}, {220, "0"}, {230, "-1"}})});
  ASSERT_TRUE(r.ok);
  ExpectSegment(RecordsOf(r.zrg).at(0), {-1, 0, -2, 0});
}

TEST(ModernInsert, AnInsertStandingUpIsPlacedInSpace) {
  // Extrusion +X: the insert's plane has the axes X = (0,1,0), Y = (0,0,1),
  // Z = (1,0,0). Its insertion point (3,4,5) and the block's base point
  // (0,0,2) both have a Z that moves the block along +X, seen from above:
  // the circle's centre (0,0,0) goes to 3 X + 4 Y + (5 - 2) Z = (3,3,4).
  std::vector<Group> block =
      ModernBlock("UP", {{0, "CIRCLE"}, {8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {40, "1"}});
  for (std::size_t i = 0; i + 1 < block.size(); ++i)
    if (block[i].code == 30 && block[i + 1].code == 3) block[i].value = "2";
  const RunResult r = ConvertModern({.blocks = block,
                                     .entities = {{0, "INSERT"},
                                                  {8, "0"},
                                                  {2, "UP"},
                                                  {10, "3"},
                                                  {20, "4"},
                                                  {30, "5"},
                                                  {210, "1"},
                                                  {220, "0"},
                                                  {230, "0"}}});
  ASSERT_TRUE(r.ok) << r.messages.back();
  const ZrgRecord e = RecordsOf(r.zrg).at(0);
  ASSERT_EQ(e.ObjectKind, KindEllipse);
  EXPECT_NEAR(e.Entries[0].X, 3 * kF, 1e-9);  // the centre
  EXPECT_NEAR(e.Entries[0].Y, 3 * kF, 1e-9);
  EXPECT_NEAR(e.Entries[1].X, 3 * kF, 1e-9);  // the 0° axis point, (1,0,0) of the block
  EXPECT_NEAR(e.Entries[1].Y, 4 * kF, 1e-9);
  EXPECT_NEAR(e.Entries[2].Y, 3 * kF, 1e-9);  // the 90° axis point goes up, out of sight
}

TEST(ModernInsert, ByBlockAndLayerZeroComeFromTheInsert) {
  const std::vector<Group> tables = Table(
      "LAYER", {LayerEntry("Red", "1"), LayerEntry("Blue", "5"), LayerEntry("Gone", "3", "1")});
  const std::vector<Group> blocks = Join(
      {ModernBlock("INNER", ModernLine("0", "0", "1", "0", {{62, "0"}})),
       ModernBlock("B", Join({ModernLine("0", "0", "1", "0"),               // layer 0: the insert's
                              ModernLine("0", "0", "1", "0", {{62, "0"}}),  // BYBLOCK
                              ModernLine("0", "0", "1", "0", {}, "Blue"),   // its own layer
                              ModernInsert("INNER", "0", "0", {{62, "3"}}),      // a nested insert
                              ModernLine("0", "0", "1", "0", {{62, "0"}})}))});  // BYBLOCK again
  const RunResult r =
      ConvertModern({.tables = tables,
                     .blocks = blocks,
                     .entities = Join({ModernInsert("B", "0", "0", {{62, "2"}}, "Red"),
                                       ModernInsert("B", "0", "0", {}, "Gone")})});
  ASSERT_TRUE(r.ok) << r.messages.back();
  const std::vector<ZrgRecord> records = RecordsOf(r.zrg);
  ASSERT_EQ(records.size(), 5u) << "the insert on a frozen layer draws nothing";
  EXPECT_EQ(records[0].Color1, 0x0000FFu) << "layer 0 in the block: the insert's layer, red";
  EXPECT_EQ(records[1].Color1, 0x00FFFFu) << "BYBLOCK: the insert's own colour, yellow";
  EXPECT_EQ(records[2].Color1, 0xFF0000u) << "on its own layer: blue";
  EXPECT_EQ(records[3].Color1, 0x00FF00u) << "inside the nested insert of colour 3: green";
  EXPECT_EQ(records[4].Color1, 0x00FFFFu)
      << "after the nested insert, BYBLOCK is the outer's again";
  EXPECT_EQ(records[0].LayerIndex, records[2].LayerIndex - 1) << "Red and Blue are layers 1 and 2";
  EXPECT_EQ(r.report->NotDrawn[static_cast<int>(NotDrawnReason::FrozenLayer)], 1u);
}

TEST(ModernInsert, NamesOfAnyCaseWithBlanks) {
  const RunResult r =
      ConvertModern({.blocks = ModernBlock("Title block", ModernLine("0", "0", "1", "0")),
                     .entities = ModernInsert("TITLE BLOCK", "0", "0")});
  ASSERT_TRUE(r.ok) << r.messages.back();
  EXPECT_EQ(RecordsOf(r.zrg).size(), 1u);
}

TEST(ModernInsert, UndefinedBlocksAndNestingTooDeepAreSkipped) {
  // A block that inserts itself: 21 copies of its line, then the 22nd
  // nested insert is an entity fault, and the drawing goes on.
  const std::vector<Group> blocks =
      ModernBlock("SELF", Join({ModernLine("0", "0", "1", "0"), ModernInsert("SELF", "1", "0")}));
  const RunResult r = ConvertModern(
      {.blocks = blocks,
       .entities = Join({ModernInsert("NOPE", "0", "0"), ModernInsert("SELF", "0", "0"),
                         ModernLine("0", "5", "1", "5")})});
  ASSERT_TRUE(r.ok) << r.messages.back();
  EXPECT_EQ(RecordsOf(r.zrg).size(), static_cast<std::size_t>(kMaxBlockDepth) + 1);
  ASSERT_EQ(r.report->KeptFaults, 1);
  EXPECT_EQ(r.report->Faults[0].error, Error::NestingTooDeep);
  EXPECT_EQ(std::string(r.report->Faults[0].Block), "SELF");
  int undefined = 0;
  for (int i = 0; i < r.report->TypeCount; ++i)
    if (std::string(r.report->Types[i].Name) == "INSERT")
      undefined = static_cast<int>(
          r.report->Types[i].Skipped[static_cast<int>(SkipReason::UndefinedBlock)]);
  EXPECT_EQ(undefined, 1);
}

const EntityTypeCounts& CountsOf(const RunResult& r, const std::string& type) {
  for (int i = 0; i < r.report->TypeCount; ++i)
    if (type == r.report->Types[i].Name) return r.report->Types[i];
  ADD_FAILURE() << "no " << type << " counted";
  return r.report->Other;
}

// An array's copies that would leave nothing behind but report counts are
// not made (the copy limit shows it), yet the report counts them all: every
// copy's nested INSERT, entity not drawn and fault. A copy that keeps a
// fault's message is made, until the kept faults are full.
TEST(ModernInsert, CopiesNotMadeAreCountedInTheReport) {
  const std::vector<Group> wide = {{70, "32767"}, {71, "32767"}, {44, "1"}, {45, "1"}};
  const uint64_t cells = 32767ull * 32767ull;
  const std::vector<Group> blocks =
      Join({ModernBlock("E", {}),
            ModernBlock("A", Join({ModernInsert("E", "0", "0", wide),
                                   ModernLine("0", "0", "1", "0", {{60, "1"}})})),
            ModernBlock("F", ModernLine("0", "0", "1", "0", {{10, "0"}}))});
  const struct {
    const char* what;
    std::vector<Group> entities;
    uint64_t copies;  // the copies made
    uint64_t inserts, lines, invisible, faults;
    int kept;
  } cases[] = {
      {"a fan-out of an empty block with an invisible line", ModernInsert("A", "0", "0", wide), 2,
       1 + cells, cells, cells, 0, 0},
      {"a fault in each of 100 copies", ModernInsert("F", "0", "0", {{70, "100"}, {44, "1"}}),
       kMaxKeptFaults + 1, 1, 100, 0, 100, kMaxKeptFaults},
  };
  for (const auto& c : cases) {
    RunOptions options;
    options.copyLimit = c.copies;
    const RunResult r = Convert(ModernDxf({.blocks = blocks, .entities = c.entities}), options);
    ASSERT_TRUE(r.ok) << c.what << ": " << r.messages.back();
    EXPECT_TRUE(RecordsOf(r.zrg).empty()) << c.what;
    EXPECT_EQ(CountsOf(r, "INSERT").Converted, c.inserts) << c.what;
    const EntityTypeCounts& lines = CountsOf(r, "LINE");
    EXPECT_EQ(lines.NotDrawn + lines.Skipped[static_cast<int>(SkipReason::Fault)], c.lines)
        << c.what;
    EXPECT_EQ(r.report->NotDrawn[static_cast<int>(NotDrawnReason::Invisible)], c.invisible)
        << c.what;
    EXPECT_EQ(r.report->FaultCount, c.faults) << c.what;
    EXPECT_EQ(r.report->KeptFaults, c.kept) << c.what;
    options.copyLimit = c.copies - 1;
    EXPECT_FALSE(Convert(ModernDxf({.blocks = blocks, .entities = c.entities}), options).ok)
        << c.what;
  }
}

// Later copies take what the first one read of each entity of a decoded
// block: the records, the messages and every count of the report are those
// of reading every copy from the block file. The block's entities carry the
// modern common groups (true colour, lineweight, invisible, extrusion,
// elevation), one is on a layer the table lacks (added by the first copy),
// one on a frozen layer; the copies differ in their insert's layer and
// colour.
TEST(ModernInsert, LaterCopiesTakeWhatTheFirstOneRead) {
  const std::vector<Group> tables =
      Table("LAYER", {LayerEntry("Red", "1"), LayerEntry("Cold", "5", "1")});
  const std::vector<Group> entities =
      Join({ModernLine("0", "0", "1", "0", {{420, "1193046"}, {370, "50"}}),
            ModernLine("0", "0", "1", "1", {{62, "0"}}, "New layer"),
            ModernLine("0", "0", "2", "0", {{60, "1"}}),
            ModernLine("0", "0", "2", "1", {}, "Cold"),
            ModernLine("1", "1", "2", "2", {{30, "5"}, {210, "0"}, {220, "0"}, {230, "-1"}}),
            {{0, "CIRCLE"},
             {5, "A1"},
             {100, "AcDbEntity"},
             {8, "0"},
             {100, "AcDbCircle"},
             {10, "1"},
             {20, "2"},
             {30, "0"},
             {40, "0.5"}},
            {{0, "TEXT"},
             {5, "A2"},
             {100, "AcDbEntity"},
             {8, "0"},
             {62, "0"},
             {100, "AcDbText"},
             {10, "0"},
             {20, "0"},
             {30, "0"},
             {40, "1"},
             {1, "copy"}}});
  const std::string dxf = ModernDxf(
      {.tables = tables,
       .blocks = ModernBlock("B", entities),
       .entities = Join({ModernInsert("B", "0", "0", {{62, "2"}}, "Red"),
                         ModernInsert("B", "5", "0", {{70, "3"}, {71, "2"}, {44, "4"}, {45, "4"}}),
                         ModernInsert("B", "0", "9", {{50, "30"}}, "Cold")})});
  ScopedEnv epoch("SOURCE_DATE_EPOCH", "0");
  const RunResult inMemory = Convert(dxf);
  const RunResult fromFiles = Convert(dxf, {.blockMemory = 0});
  ASSERT_TRUE(inMemory.ok && fromFiles.ok) << inMemory.messages.back();
  EXPECT_EQ(inMemory.zrg, fromFiles.zrg);
  EXPECT_EQ(inMemory.messages, fromFiles.messages);
  // Seven copies drawn (the insert on the frozen layer draws nothing) of
  // five records: three lines, the circle and the text.
  EXPECT_EQ(RecordsOf(inMemory.zrg).size(), 5u * 7u);
  const RunReport& a = *inMemory.report;
  const RunReport& b = *fromFiles.report;
  ASSERT_EQ(a.TypeCount, b.TypeCount);
  for (int i = 0; i < a.TypeCount; ++i) {
    EXPECT_STREQ(a.Types[i].Name, b.Types[i].Name);
    EXPECT_EQ(a.Types[i].Converted, b.Types[i].Converted) << a.Types[i].Name;
    EXPECT_EQ(a.Types[i].NotDrawn, b.Types[i].NotDrawn) << a.Types[i].Name;
    for (int k = 0; k < kSkipReasonCount; ++k)
      EXPECT_EQ(a.Types[i].Skipped[k], b.Types[i].Skipped[k]) << a.Types[i].Name;
  }
  for (int k = 0; k < kNotDrawnReasonCount; ++k) EXPECT_EQ(a.NotDrawn[k], b.NotDrawn[k]) << k;
  EXPECT_EQ(a.FaultCount, b.FaultCount);
  EXPECT_EQ(a.NotDrawn[static_cast<int>(NotDrawnReason::Invisible)], 7u);
}

}  // namespace
}  // namespace dz::test
