// INSERT: placement, arrays, nesting, BYBLOCK attributes, attributes after
// the INSERT, errors inside blocks and the state left for what follows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "blocks/block_store.h"
#include "convert/convert_file.h"
#include "support/blocks_support.h"
#include "support/forwarding_files.h"

namespace dz::test {
namespace {

constexpr double kMm = 25.3995;

const char* const kBlockPrefixB = "Error in entities of block\n'B'";

// Every drawing of these tests is converted twice: with its blocks kept in
// memory and with every block read from its file. Both give the same bytes
// and the same messages.
RunResult Expand(const std::vector<std::vector<Group>>& blocks,
                 const std::vector<Group>& entities) {
  ScopedEnv epoch("SOURCE_DATE_EPOCH", "0");
  const std::string dxf = BlocksAndEntities(blocks, entities);
  RunResult inMemory = Convert(dxf);
  RunResult fromFiles = Convert(dxf, {.blockMemory = 0});
  EXPECT_EQ(inMemory.ok, fromFiles.ok);
  EXPECT_EQ(inMemory.messages, fromFiles.messages);
  EXPECT_EQ(inMemory.zrg, fromFiles.zrg);
  EXPECT_EQ(inMemory.leftOver, fromFiles.leftOver);
  EXPECT_EQ(inMemory.openFilesAfter, fromFiles.openFilesAfter);
  return inMemory;
}

TEST(Insert, PlacesTheBasePointAtTheInsertionPoint) {
  RunResult r = Expand({Block("B", "1", "1", PointAt("2", "3"))}, Insert("B", "10", "5"));
  ASSERT_TRUE(r.ok) << r.messages.at(0);
  auto lines = LineRecords(r.zrg);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_DOUBLE_EQ(lines[0].x1, 279.3945);
  EXPECT_DOUBLE_EQ(lines[0].y1, 177.7965);
  EXPECT_TRUE(r.leftOver.empty());
}

// The block point (1, 0) with base and insertion point at the origin.
TEST(Insert, Rotation) {
  const struct {
    const char* degrees;
    double x, y;
  } cases[] = {
      {"90", 0.0, kMm},   {"-90", 0.0, -kMm}, {"720", kMm, 0.0},
      {"-360", kMm, 0.0}, {"180", -kMm, 0.0},
  };
  for (const auto& c : cases) {
    RunResult r =
        Expand({Block("B", "0", "0", PointAt("1", "0"))}, Insert("B", "0", "0", {{50, c.degrees}}));
    ASSERT_TRUE(r.ok) << c.degrees;
    auto lines = LineRecords(r.zrg);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(lines[0].x1, c.x, 1e-12) << c.degrees;
    EXPECT_NEAR(lines[0].y1, c.y, 1e-12) << c.degrees;
  }
  // A quarter turn in doubles: cos(pi/2) is not 0.
  RunResult r =
      Expand({Block("B", "0", "0", PointAt("1", "0"))}, Insert("B", "0", "0", {{50, "90"}}));
  auto lines = LineRecords(r.zrg);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].x1, 0.0);
  EXPECT_NEAR(lines[0].x1, 1.5552e-15, 1e-18);
}

TEST(Insert, IllegalValues) {
  const struct {
    Group group;
    const char* message;
  } cases[] = {
      {{50, "720.5"}, "Error 21:\nIllegal value in line 22"},
      {{50, "-360.5"}, "Error 21:\nIllegal value in line 22"},
      {{66, "2"}, "Error 21:\nIllegal value in line 22"},
      {{62, "256"}, "Error 12:\nIllegal layer color\nin line 22"},
      {{70, "x"}, "Error 4:\nNot an integer value\nin line 22"},
      {{41, "x"}, "Error 5:\nNot a double value\nin line 22"},
      {{2, "B"}, "Error 13:\nGroup appears twice\nat lines 15 and 21"},
  };
  for (const auto& c : cases) {
    // 0/INSERT stands at line 11, the group under test at lines 21 and 22.
    RunResult r = Expand({}, Insert("B", "0", "0", {c.group}));
    EXPECT_FALSE(r.ok) << c.message;
    ASSERT_EQ(r.messages.size(), 1u) << c.message;
    EXPECT_EQ(r.messages[0], c.message);
  }
  RunResult r = Expand({}, {{0, "INSERT"}, {8, "0"}, {10, "0"}, {20, "0"}, {0, "LINE"}});
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0], "Error 19:\nIncomplete entity definition\nin lines 11-18");
}

TEST(Insert, ArrayCellsInRowOrder) {
  const struct {
    const char* rotation;
    std::vector<std::pair<double, double>> cells;  // in inches
  } cases[] = {
      {"0", {{0, 0}, {10, 0}, {20, 0}, {0, 5}, {10, 5}, {20, 5}}},
      // Columns step along +y, rows along -x.
      {"90", {{0, 0}, {0, 10}, {0, 20}, {-5, 0}, {-5, 10}, {-5, 20}}},
  };
  for (const auto& c : cases) {
    RunResult r = Expand(
        {Block("B", "0", "0", PointAt("0", "0"))},
        Insert("B", "0", "0", {{70, "3"}, {71, "2"}, {44, "10"}, {45, "5"}, {50, c.rotation}}));
    ASSERT_TRUE(r.ok) << r.messages.at(0);
    auto lines = LineRecords(r.zrg);
    ASSERT_EQ(lines.size(), c.cells.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_NEAR(lines[i].x1, c.cells[i].first * kMm, 1e-9) << c.rotation << " cell " << i;
      EXPECT_NEAR(lines[i].y1, c.cells[i].second * kMm, 1e-9) << c.rotation << " cell " << i;
    }
  }
}

// No cell, no block file opened: an undefined block is no error then.
TEST(Insert, EmptyArrayOfUndefinedBlock) {
  for (const char* count : {"0", "-2"}) {
    RunResult r =
        Expand({}, Join({Insert("NONE", "0", "0", {{70, count}}), Line("0", "0", "1", "0")}));
    ASSERT_TRUE(r.ok) << count;
    EXPECT_EQ(LineRecords(r.zrg).size(), 1u);
  }
}

TEST(Insert, UndefinedBlockIsError15AtTheInsertsLine) {
  RunResult r = Expand({Block("B", "0", "0", {})}, Insert("NONE", "0", "0"));
  EXPECT_FALSE(r.ok);
  ASSERT_EQ(r.messages.size(), 2u);
  EXPECT_EQ(r.messages[0], "Error in entities of block\n'NONE'");
  // 0/ENDSEC after the INSERT stands at lines 37 and 38.
  EXPECT_EQ(r.messages[1], "Error 15:\nError opening temporary file 38\n");
  EXPECT_TRUE(r.leftOver.empty());
}

// Reading goes on in the drawing right after the INSERT, with its own line
// numbers: the error in the LINE after the INSERT names the drawing's line.
TEST(Insert, ReadingContinuesAfterTheInsert) {
  RunResult r = Expand(
      {Block("B", "0", "0", Join({PointAt("1", "1"), PointAt("2", "2")}))},
      Join({Insert("B", "0", "0"), Line("0", "0", "1", "0"), {{0, "LINE"}, {8, "0"}, {10, "x"}}}));
  EXPECT_FALSE(r.ok);
  ASSERT_EQ(r.messages.size(), 1u);
  // The BLOCKS section takes lines 1 to 38, the ENTITIES header 39 to 42,
  // the INSERT 43 to 52 and the first LINE 53 to 64.
  EXPECT_EQ(r.messages[0], "Error 5:\nNot a double value\nin line 70");
}

TEST(Insert, ErrorsInsideABlockCountTheBlocksLines) {
  const struct {
    std::vector<Group> entities;
    const char* message;
  } cases[] = {
      {{{0, "LINE"}, {8, "0"}, {8, "0"}}, "Error 13:\nGroup appears twice\nat lines 3 and 5"},
      {{{0, "LINE"}, {10, "x"}}, "Error 5:\nNot a double value\nin line 4"},
      {Join({PointAt("0", "0"), {{0, "POINT"}, {8, "0"}, {0, "EOB"}}}),
       "Error 19:\nIncomplete entity definition\nin lines 9-12"},
  };
  for (const auto& c : cases) {
    const int fdsBefore = OpenDescriptorCount();
    RunResult r = Expand({Block("B", "0", "0", c.entities)}, Insert("B", "0", "0", {{70, "2"}}));
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(r.messages.size(), 2u) << c.message;
    EXPECT_EQ(r.messages[0], kBlockPrefixB);
    EXPECT_EQ(r.messages[1], c.message);
    EXPECT_TRUE(r.leftOver.empty());
    EXPECT_EQ(r.openFilesAfter, fdsBefore);
  }
}

// Records inside inserted blocks are numbered from 1, the drawing's own get 0.
TEST(Insert, ObjectNumbers) {
  RunResult r = Expand({Block("B", "0", "0", Join({PointAt("1", "1"), PointAt("2", "2")}))},
                       Join({Line("0", "0", "1", "0"), Insert("B", "0", "0", {{70, "2"}}),
                             Line("0", "0", "1", "0")}));
  ASSERT_TRUE(r.ok);
  std::vector<uint32_t> numbers;
  for (const LineRecord& l : LineRecords(r.zrg)) numbers.push_back(l.objectNumber);
  EXPECT_EQ(numbers, (std::vector<uint32_t>{0, 1, 2, 3, 4, 0}));
}

// Placement of an INSERT inside a block: the inner points go through the
// outer mapping, the inner array steps through the outer scale.
TEST(Insert, NestedPlacementAndArraySteps) {
  RunResult r =
      Expand({Block("INNER", "0", "0", PointAt("1", "0")),
              Block("OUTER", "0", "0", Insert("INNER", "1", "0", {{70, "2"}, {44, "1"}}))},
             Insert("OUTER", "10", "0", {{41, "2"}, {42, "2"}}));
  ASSERT_TRUE(r.ok) << r.messages.at(0);
  auto lines = LineRecords(r.zrg);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NEAR(lines[0].x1, 14 * kMm, 1e-9);
  EXPECT_NEAR(lines[1].x1, 16 * kMm, 1e-9);
  EXPECT_EQ(lines[0].y1, 0.0);
}

// An INSERT with scale 0 leaves the drawing's scale intact for the array
// steps of the next INSERT.
TEST(Insert, ZeroScaleDoesNotSpoilLaterInserts) {
  for (int code : {41, 42}) {
    RunResult r =
        Expand({Block("B", "0", "0", PointAt("0", "0"))},
               Join({Insert("B", "0", "0", {{code, "0"}}),
                     Insert("B", "0", "0", {{70, "2"}, {71, "2"}, {44, "1"}, {45, "1"}})}));
    ASSERT_TRUE(r.ok) << code;
    auto lines = LineRecords(r.zrg);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_DOUBLE_EQ(lines[4].x1, kMm) << code;
    EXPECT_DOUBLE_EQ(lines[4].y1, kMm) << code;
  }
}

std::string Level(int i) {
  char name[8];
  std::snprintf(name, sizeof name, "L%d", i);
  return name;
}

// Blocks L1 to L<levels>, each inserting the next one unit further along x;
// the last holds a point.
std::vector<std::vector<Group>> Chain(int levels) {
  std::vector<std::vector<Group>> blocks;
  for (int i = 1; i < levels; ++i)
    blocks.push_back(Block(Level(i), "0", "0", Insert(Level(i + 1), "1", "0")));
  blocks.push_back(Block(Level(levels), "0", "0", PointAt("0", "0")));
  return blocks;
}

TEST(Insert, NestingLimit) {
  RunResult deepest = Expand(Chain(21), Insert("L1", "0", "0"));
  ASSERT_TRUE(deepest.ok) << deepest.messages.at(1);
  auto lines = LineRecords(deepest.zrg);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NEAR(lines[0].x1, 20 * kMm, 1e-9);

  RunResult tooDeep = Expand(Chain(22), Insert("L1", "0", "0"));
  EXPECT_FALSE(tooDeep.ok);
  ASSERT_EQ(tooDeep.messages.size(), 2u);
  EXPECT_EQ(tooDeep.messages[0], "Error in entities of block\n'L22'");
  // The inner INSERT's 0/EOB stands at lines 11 and 12 of its block.
  EXPECT_EQ(tooDeep.messages[1], "Error 23:\nBlock nesting depth too great\nin line 12");
}

// A block that inserts itself fails at the 22nd level, with every block file
// of every level closed and deleted.
TEST(Insert, SelfInsertion) {
  const int fdsBefore = OpenDescriptorCount();
  RunResult r = Expand({Block("B", "0", "0", Join({PointAt("0", "0"), Insert("B", "1", "0")}))},
                       Insert("B", "0", "0"));
  EXPECT_FALSE(r.ok);
  ASSERT_EQ(r.messages.size(), 2u);
  EXPECT_EQ(r.messages[0], kBlockPrefixB);
  EXPECT_EQ(r.messages[1], "Error 23:\nBlock nesting depth too great\nin line 20");
  EXPECT_TRUE(r.leftOver.empty());
  EXPECT_EQ(r.openFilesAfter, fdsBefore);
  EXPECT_TRUE(r.zrg.empty());
}

TEST(Insert, ByBlockColourAndLineType) {
  const uint32_t red = 0x0000ff, blue = 0xff0000, layerColour = 0x000000;
  const struct {
    const char* what;
    std::vector<std::vector<Group>> blocks;
    std::vector<Group> insertGroups;
    std::vector<uint32_t> colours;
  } cases[] = {
      {"colour 0 takes the INSERT's colour",
       {Block("B", "0", "0", PointAt("0", "0", {{62, "0"}}))},
       {{62, "5"}},
       {blue}},
      {"colour 0 takes the layer's without group 62",
       {Block("B", "0", "0", PointAt("0", "0", {{62, "0"}}))},
       {},
       {layerColour}},
      {"a set colour stays",
       {Block("B", "0", "0", PointAt("0", "0", {{62, "1"}}))},
       {{62, "5"}},
       {red}},
      {"a nested INSERT ends the outer INSERT's colour",
       {Block("INNER", "0", "0", PointAt("0", "0", {{62, "0"}})),
        Block("B", "0", "0",
              Join({PointAt("0", "0", {{62, "0"}}), Insert("INNER", "0", "0", {{62, "5"}}),
                    PointAt("0", "0", {{62, "0"}})}))},
       {{62, "1"}},
       {red, blue, layerColour}},
  };
  for (const auto& c : cases) {
    RunResult r = Expand(c.blocks, Insert("B", "0", "0", c.insertGroups));
    ASSERT_TRUE(r.ok) << c.what;
    std::vector<uint32_t> colours;
    for (const LineRecord& l : LineRecords(r.zrg)) colours.push_back(l.color);
    EXPECT_EQ(colours, c.colours) << c.what;
  }

  RunResult r = Expand(
      {Block("B", "0", "0",
             Join({PointAt("0", "0", {{6, "byblock"}}), PointAt("0", "0", {{6, "BORDER"}})}))},
      Join({Insert("B", "0", "0", {{6, "dashed"}}), PointAt("0", "0", {{6, "BYBLOCK"}})}));
  ASSERT_TRUE(r.ok);
  std::vector<uint16_t> styles;
  for (const LineRecord& l : LineRecords(r.zrg)) styles.push_back(l.lineType);
  EXPECT_EQ(styles, (std::vector<uint16_t>{4, 6, 0}));
}

TEST(Insert, AttributesUpToSeqendAreSkipped) {
  const std::vector<Group> attrib = {{0, "ATTRIB"}, {8, "0"}, {1, "value"}, {2, "TAG"}};
  RunResult r =
      Expand({Block("B", "0", "0", PointAt("0", "0"))}, Join({Insert("B", "0", "0", {{66, "1"}}),
                                                              attrib,
                                                              attrib,
                                                              {{0, "SEQEND"}, {8, "0"}},
                                                              Line("0", "0", "1", "0")}));
  ASSERT_TRUE(r.ok) << r.messages.at(0);
  EXPECT_EQ(LineRecords(r.zrg).size(), 2u);

  RunResult missing =
      Expand({Block("B", "0", "0", PointAt("0", "0"))},
             Join({Insert("B", "0", "0", {{66, "1"}}), attrib, Line("0", "0", "1", "0")}));
  EXPECT_FALSE(missing.ok);
  ASSERT_EQ(missing.messages.size(), 1u);
  // The BLOCKS section takes lines 1 to 30, the ENTITIES header 31 to 34,
  // the INSERT 35 to 46 and the ATTRIB 47 to 54.
  EXPECT_EQ(missing.messages[0], "Error 10:\nIncorrect group\nin lines 55-56");
}

// A block file that cannot be written whole or closed ends the run with
// Error 16; nothing is left open or behind. A block kept in memory is not
// read from its file, so a file that would fail to close after reading
// fails only a run that reads its blocks from their files.
TEST(Insert, BlockFileAccessErrors) {
  const struct {
    const char* what;
    BlockFaults faults;
    std::size_t blockMemory;
    bool ok;
  } cases[] = {
      {"short write", {true, false, false}, kDefaultBlockMemory, false},
      {"close after writing", {false, true, false}, kDefaultBlockMemory, false},
      // A block file that was read stays open for further copies and is
      // closed at the end of the drawing, outside every block.
      {"close after reading", {false, false, true}, 0, false},
      {"close after reading, blocks in memory", {false, false, true}, kDefaultBlockMemory, true},
  };
  for (const auto& c : cases) {
    const int fdsBefore = OpenDescriptorCount();
    ScratchDir dir;
    RunResult r = Convert(BlocksAndEntities({Block("B", "0", "0", PointAt("0", "0")),
                                             Block("C", "0", "0", Insert("B", "0", "0"))},
                                            Insert("C", "0", "0")),
                          {.dir = &dir, .faults = c.faults, .blockMemory = c.blockMemory});
    EXPECT_EQ(r.ok, c.ok) << c.what;
    if (!c.ok) {
      ASSERT_EQ(r.messages.size(), 1u) << c.what;
      EXPECT_EQ(r.messages.back(), "Error 16:\nError accessing temporary file ") << c.what;
    }
    EXPECT_TRUE(r.leftOver.empty()) << c.what;
    EXPECT_EQ(r.openFilesAfter, fdsBefore) << c.what;
  }
}

// A run that failed deep inside nested blocks leaves nothing that changes the
// next run of the same conversion.
TEST(Insert, NextRunAfterAFailureInsideBlocks) {
  ScratchDir dir;
  const std::string source = dir.File("IN.DXF");
  const std::string target = dir.File("OUT.ZRG");
  RecordingHooks hooks;
  auto run = std::make_unique<Conversion>(hooks, SystemFiles());
  SetRunPaths(*run, source.c_str(), target.c_str());

  WriteFile(source, BlocksAndEntities({Block("B", "0", "0", Insert("B", "1", "0"))},
                                      Insert("B", "0", "0", {{62, "5"}})));
  ASSERT_FALSE(ConvertFile(*run));

  WriteFile(source, BlocksAndEntities({Block("B", "1", "0", PointAt("2", "0", {{62, "0"}}))},
                                      Join({Insert("B", "0", "0"), PointAt("0", "3")})));
  ASSERT_TRUE(ConvertFile(*run)) << hooks.messages.back();
  auto lines = LineRecords(ReadFile(target));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_DOUBLE_EQ(lines[0].x1, kMm);
  EXPECT_EQ(lines[0].color, 0u);
  EXPECT_EQ(lines[0].objectNumber, 1u);
  EXPECT_DOUBLE_EQ(lines[1].y1, 3 * kMm);
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"IN.DXF", "OUT.ZRG"}));
}

}  // namespace
}  // namespace dz::test

namespace dz::test {
namespace {

// What a block holds is read from its decoded groups as it would be from its
// block file: the value lines as the file keeps them, blanks, a CR, a zero
// byte (the file keeps a line up to it), long lines, comments left out of
// the line count, faults found on first use, an early 0/EOB.
TEST(Insert, DecodedBlocksReadAsTheirFiles) {
  const std::string longText(200, 'W');
  const struct {
    const char* what;
    std::vector<Group> entities;
    const char* message;  // nullptr: the drawing converts
  } cases[] = {
      {"blanks around values",
       {{0, "  POINT \t"}, {8, " 0"}, {10, "\t1.5  "}, {20, " -2 "}},
       nullptr},
      {"text with blanks, a CR and a long line",
       Join({{{0, "TEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, "  A B\rC  "}},
             {{0, "TEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, longText}}}),
       nullptr},
      {"a zero byte inside a text",
       {{0, "TEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, std::string("AB\0CD", 5)}},
       nullptr},
      {"a value line ending in CR",
       {{0, "TEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, "AB\r\r"}},
       nullptr},
      {"a long number", PointAt("0.00000000000000000000000000000000000001", "1e2"), nullptr},
      {"comments between the groups",
       Join({{{999, "note"}},
             PointAt("1", "1"),
             {{999, "note"}, {0, "LINE"}, {8, "0"}, {999, "x"}, {10, "y"}}}),
       "Error 5:\nNot a double value\nin line 14"},
      {"not an integer", PointAt("1", "1", {{62, "red"}}),
       "Error 4:\nNot an integer value\nin line 10"},
      {"a group twice", PointAt("1", "1", {{20, "2"}}),
       "Error 13:\nGroup appears twice\nat lines 7 and 9"},
      {"0/EOB ends the block early",
       Join({PointAt("1", "1"), {{0, "EOB"}}, {{0, "LINE"}, {10, "x"}}}), nullptr},
      {"an entity that is not converted", {{0, "DIMENSION"}, {8, "0"}, {10, "x"}}, nullptr},
  };
  for (const auto& c : cases) {
    // Three copies: the first one parses, the others take what it found.
    RunResult r = Expand({Block("B", "0.1234567890123456", "-0.5", c.entities)},
                         Insert("B", "1", "2", {{70, "3"}, {44, "5"}}));
    if (c.message) {
      ASSERT_EQ(r.messages.size(), 2u) << c.what;
      EXPECT_EQ(r.messages[0], kBlockPrefixB) << c.what;
      EXPECT_EQ(r.messages[1], c.message) << c.what;
    } else {
      EXPECT_TRUE(r.ok) << c.what << ": " << (r.messages.empty() ? "" : r.messages.back());
    }
  }
}

// An empty block in nested arrays of 32767 by 32767 cells: 32767^4 copies
// that write nothing. Once a copy of an array has left nothing behind, the
// array's further copies would all be the same and are not made, so such a
// drawing converts at once, whatever the INSERTs give. The report still
// counts the INSERT of every copy of A.
TEST(Insert, AnEmptyFanOutEndsByItself) {
  const std::vector<Group> array = {{70, "32767"}, {71, "32767"}, {44, "1"}, {45, "1"}};
  const struct {
    const char* what;
    std::vector<Group> inner, outer;
  } cases[] = {
      {"plain", {}, {}},
      {"a colour and a line type on the outer INSERT", {}, {{62, "1"}, {6, "DASHED"}}},
      {"a colour on both", {{62, "3"}}, {{62, "1"}}},
      {"rotated and scaled", {{50, "45"}, {41, "2"}}, {{50, "30"}, {42, "0"}}},
  };
  for (const auto& c : cases) {
    RunResult r = Expand({Block("E", "0", "0", {}),
                          Block("A", "0", "0", Insert("E", "0", "0", Join({array, c.inner})))},
                         Insert("A", "0", "0", Join({array, c.outer})));
    ASSERT_TRUE(r.ok) << c.what << ": " << r.messages.at(0);
    EXPECT_TRUE(Records(r.zrg).empty()) << c.what;
    ASSERT_EQ(r.report->TypeCount, 1) << c.what;
    EXPECT_EQ(std::string(r.report->Types[0].Name), "INSERT") << c.what;
    EXPECT_EQ(r.report->Types[0].Converted, 1 + 32767ull * 32767ull) << c.what;
  }
}

// Block copies are counted; a run that would make more than its limit stops
// with its own message and leaves nothing behind. Copies that are not made
// are not counted.
TEST(Insert, TheCopyLimitStopsARun) {
  const std::vector<Group> wide = {{70, "32767"}, {71, "32767"}};
  const struct {
    const char* what;
    std::string dxf;
    uint64_t copies;  // the copies the drawing makes
  } cases[] = {
      {"an array of 12 cells",
       BlocksAndEntities({Block("B", "0", "0", PointAt("0", "0"))},
                         Insert("B", "0", "0", {{70, "3"}, {71, "4"}, {44, "1"}, {45, "1"}})),
       12},
      {"an array of 2 in each of 3 cells",
       BlocksAndEntities({Block("B", "0", "0", PointAt("0", "0")),
                          Block("C", "0", "0", Insert("B", "0", "0", {{70, "2"}, {44, "1"}}))},
                         Insert("C", "0", "0", {{70, "3"}, {44, "1"}})),
       9},
      // The first copy of A ends the BYBLOCK colour (its INSERT of E does),
      // so it left something behind; the second copy of A does not.
      {"an empty fan-out under a colour",
       BlocksAndEntities(
           {Block("E", "0", "0", {}), Block("A", "0", "0", Insert("E", "0", "0", wide))},
           Insert("A", "0", "0", Join({wide, {{62, "1"}}}))),
       4},
  };
  for (const auto& c : cases) {
    RunResult enough = Convert(c.dxf, {.copyLimit = c.copies});
    EXPECT_TRUE(enough.ok) << c.what;
    RunResult stopped = Convert(c.dxf, {.copyLimit = c.copies - 1});
    EXPECT_FALSE(stopped.ok) << c.what;
    EXPECT_EQ(stopped.messages,
              std::vector<std::string>{"Conversion stopped:\nmore than " +
                                       std::to_string(c.copies - 1) + " block copies"})
        << c.what;
    EXPECT_FALSE(stopped.targetExists) << c.what;
    EXPECT_TRUE(stopped.leftOver.empty()) << c.what;
    RunResult fromFiles = Convert(c.dxf, {.blockMemory = 0, .copyLimit = c.copies - 1});
    EXPECT_EQ(fromFiles.messages, stopped.messages) << c.what;
  }
}

// The system's files, counting the opens of block files; with rewind false it
// cannot set a file back to its start, so every copy opens its file anew.
class BlockOpenCounter final : public ForwardingFiles {
 public:
  explicit BlockOpenCounter(bool rewind) : rewind_(rewind) {}
  FileHandle OpenRead(const char* p) override {
    const std::string path = p;
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".BLK") == 0) ++blockOpens;
    return ForwardingFiles::OpenRead(p);
  }
  bool Rewind(FileHandle f) override { return rewind_ && ForwardingFiles::Rewind(f); }
  int blockOpens = 0;

 private:
  bool rewind_;
};

struct CountedRun {
  bool ok;
  std::string zrg;
  int blockOpens;
  std::vector<std::string> files;
};

// With hooks, the run tells them what it shows and asks them whether to stop.
CountedRun ConvertCounting(const std::string& dxf, bool rewind, std::size_t blockMemory,
                           RecordingHooks* hooks = nullptr) {
  ScopedEnv epoch("SOURCE_DATE_EPOCH", "0");
  ScratchDir dir;
  WriteFile(dir.File("IN.DXF"), dxf);
  BlockOpenCounter files(rewind);
  RecordingHooks ownHooks;
  auto run = std::make_unique<Conversion>(hooks ? *hooks : ownHooks, files);
  Blocks(*run).MemoryBudget = blockMemory;
  SetRunPaths(*run, dir.File("IN.DXF").c_str(), dir.File("OUT.ZRG").c_str());
  CountedRun r{ConvertFile(*run), "", files.blockOpens, {}};
  r.zrg = ReadFile(dir.File("OUT.ZRG"));
  r.files = dir.List();
  return r;
}

// A block kept in memory is never read from its file; one read from its file
// is opened once for the copies made one after the other at its depth.
TEST(Insert, BlockFileOpensPerBlockNotPerCopy) {
  const int fdsBefore = OpenDescriptorCount();
  struct Case {
    const char* what;
    std::string dxf;
    int opensKept;      // from files: a depth keeps the file it read last
    int opensReopened;  // from files that cannot be rewound: every copy opens its file
  } cases[] = {
      {"an array of 12 cells",
       BlocksAndEntities({Block("B", "0", "0", Line("0", "0", "1", "1"))},
                         Insert("B", "0", "0", {{70, "3"}, {71, "4"}, {44, "2"}, {45, "2"}})),
       1, 12},
      {"two blocks in turn at one depth",
       BlocksAndEntities(
           {Block("B", "0", "0", PointAt("1", "1")), Block("C", "0", "0", PointAt("2", "2"))},
           Join({Insert("B", "0", "0"), Insert("C", "1", "0"), Insert("B", "2", "0"),
                 Insert("B", "3", "0")})),
       3, 4},
      {"a nested block in every cell",
       BlocksAndEntities({Block("B", "0", "0", PointAt("1", "1")),
                          Block("C", "0", "0", Join({PointAt("0", "0"), Insert("B", "0", "0")}))},
                         Insert("C", "0", "0", {{70, "5"}, {44, "3"}})),
       2, 10},
  };
  for (const Case& c : cases) {
    CountedRun inMemory = ConvertCounting(c.dxf, true, kDefaultBlockMemory);
    CountedRun kept = ConvertCounting(c.dxf, true, 0);
    CountedRun reopened = ConvertCounting(c.dxf, false, 0);
    ASSERT_TRUE(inMemory.ok && kept.ok && reopened.ok) << c.what;
    EXPECT_EQ(kept.zrg, inMemory.zrg) << c.what;
    EXPECT_EQ(reopened.zrg, inMemory.zrg) << c.what;
    EXPECT_EQ(inMemory.blockOpens, 0) << c.what;
    EXPECT_EQ(kept.blockOpens, c.opensKept) << c.what;
    EXPECT_EQ(reopened.blockOpens, c.opensReopened) << c.what;
    for (const CountedRun* r : {&inMemory, &kept, &reopened})
      EXPECT_EQ(r->files, (std::vector<std::string>{"IN.DXF", "OUT.ZRG"})) << c.what;
  }
  EXPECT_EQ(OpenDescriptorCount(), fdsBefore);
}

// A block over the budget is read from its file; the blocks that fit are
// kept in memory. The bytes are the same whatever fits.
TEST(Insert, OnlyTheBlocksOverTheBudgetAreReadFromTheirFiles) {
  std::vector<Group> many;
  for (int i = 0; i < 400; ++i) many = Join({many, PointAt(std::to_string(i), "0")});
  const std::string dxf =
      BlocksAndEntities({Block("BIG", "0", "0", many), Block("SMALL", "0", "0", PointAt("1", "1"))},
                        Join({Insert("BIG", "0", "0", {{70, "3"}, {44, "1"}}),
                              Insert("SMALL", "0", "0", {{70, "3"}, {44, "1"}})}));
  CountedRun fromFiles = ConvertCounting(dxf, true, 0);
  CountedRun split = ConvertCounting(dxf, true, 8 * 1024);
  CountedRun inMemory = ConvertCounting(dxf, true, kDefaultBlockMemory);
  ASSERT_TRUE(fromFiles.ok && split.ok && inMemory.ok);
  EXPECT_EQ(fromFiles.blockOpens, 2);
  EXPECT_EQ(split.blockOpens, 1);  // BIG, once for its three copies
  EXPECT_EQ(inMemory.blockOpens, 0);
  EXPECT_EQ(split.zrg, fromFiles.zrg);
  EXPECT_EQ(inMemory.zrg, fromFiles.zrg);
  EXPECT_EQ(LineRecords(inMemory.zrg).size(), 3u * 400u + 3u);
}

// A copy takes what an earlier copy read of each definition of the block;
// what depends on the INSERT (BYBLOCK colour and line type, placement) is
// still worked out per copy. The bytes are those of reading every copy from
// the block file, also when the budget holds the block but not what its
// copies read.
TEST(Insert, LaterCopiesTakeWhatTheFirstOneRead) {
  const std::vector<Group> vertices = {
      {0, "POLYLINE"}, {8, "0"},      {66, "1"},    {70, "1"},     {40, "0.5"},   {0, "VERTEX"},
      {8, "0"},        {10, "0"},     {20, "0"},    {42, "0.5"},   {0, "VERTEX"}, {8, "0"},
      {10, "2"},       {20, "0"},     {41, "0.25"}, {0, "VERTEX"}, {8, "0"},      {10, "2"},
      {20, "2"},       {0, "SEQEND"}, {8, "0"}};
  const std::vector<Group> entities =
      Join({PointAt("1", "1", {{62, "0"}, {6, "byblock"}}),
            PointAt("2", "1", {{62, "3"}}),
            PointAt("3", "1", {{6, "dashed"}}),
            {{0, "TEXT"}, {8, "0"}, {62, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, "copy"}},
            vertices,
            Insert("INNER", "5", "5", {{62, "0"}}),
            PointAt("4", "1")});
  const std::vector<Group> inner = Join({PointAt("0", "0", {{62, "0"}}), Line("0", "0", "1", "1")});
  const std::string dxf = BlocksAndEntities(
      {Block("INNER", "0", "0", inner), Block("B", "0", "0", entities)},
      Join({Insert("B", "0", "0", {{62, "5"}, {6, "dashed"}}),
            Insert("B", "10", "0", {{62, "1"}, {70, "3"}, {71, "2"}, {44, "3"}, {45, "4"}}),
            Insert("B", "0", "10", {{50, "30"}, {41, "2"}}), Insert("INNER", "1", "1")}));
  CountedRun fromFiles = ConvertCounting(dxf, true, 0);
  CountedRun inMemory = ConvertCounting(dxf, true, kDefaultBlockMemory);
  ASSERT_TRUE(fromFiles.ok && inMemory.ok);
  EXPECT_EQ(inMemory.zrg, fromFiles.zrg);
  // The smallest budget that keeps both blocks leaves little or no room for
  // what their copies read.
  std::size_t budget = 256;
  CountedRun tight = ConvertCounting(dxf, true, budget);
  while (tight.blockOpens != 0 && budget < kDefaultBlockMemory) {
    budget += 64;
    tight = ConvertCounting(dxf, true, budget);
  }
  ASSERT_TRUE(tight.ok);
  EXPECT_EQ(tight.blockOpens, 0);
  EXPECT_EQ(tight.zrg, fromFiles.zrg);
  // A copy whose placement makes a segment's coordinates infinite fails at
  // the lines of the vertex that ended the segment, as reading it shows.
  const std::vector<Group> far = {
      {0, "POLYLINE"}, {8, "0"},      {66, "1"},     {0, "VERTEX"}, {8, "0"},
      {10, "0"},       {20, "0"},     {0, "VERTEX"}, {8, "0"},      {10, "1"},
      {20, "0"},       {0, "VERTEX"}, {8, "0"},      {10, "100"},   {20, "0"},
      {0, "VERTEX"},   {8, "0"},      {10, "1"},     {20, "1"},     {0, "VERTEX"},
      {8, "0"},        {10, "2"},     {20, "2"},     {0, "SEQEND"}, {8, "0"}};
  RunResult overflow =
      Expand({Block("B", "0", "0", far)},
             Join({Insert("B", "0", "0"), Insert("B", "0", "0", {{41, "1e306"}})}));
  ASSERT_EQ(overflow.messages.size(), 2u);
  EXPECT_EQ(overflow.messages[0], kBlockPrefixB);
  EXPECT_EQ(overflow.messages[1].rfind("Error 21:", 0), 0u) << overflow.messages[1];
  // BYBLOCK colours follow each INSERT: blue, then red for the six cells.
  std::vector<uint32_t> colours;
  for (const LineRecord& l : LineRecords(inMemory.zrg)) colours.push_back(l.color);
  ASSERT_GE(colours.size(), 8u);
  EXPECT_EQ(colours[0], 0xff0000u);
  const std::size_t perCopy = (colours.size() - 2) / 8;
  EXPECT_EQ(colours[perCopy], 0x0000ffu);
}

// A stop asked for while later copies take what the first one read still
// ends the run: the groups they pass over ask for it as reading them does.
TEST(Insert, AStopReachesCopiesThatTakeWhatWasRead) {
  class StopLater : public RecordingHooks {
   public:
    bool StopRequested() override { return ++asked > 200; }
    int asked = 0;
  };
  std::vector<Group> polyline = {{0, "POLYLINE"}, {8, "0"}, {66, "1"}};
  for (int i = 0; i < 40; ++i)
    polyline = Join({polyline, {{0, "VERTEX"}, {8, "0"}, {10, std::to_string(i)}, {20, "0"}}});
  polyline = Join({polyline, {{0, "SEQEND"}, {8, "0"}}});
  const std::string dxf =
      BlocksAndEntities({Block("B", "0", "0", Join({polyline, PointAt("1", "1")}))},
                        Insert("B", "0", "0", {{70, "100"}, {71, "100"}, {44, "1"}, {45, "1"}}));
  for (const std::size_t budget : {std::size_t{0}, kDefaultBlockMemory}) {
    StopLater hooks;
    EXPECT_FALSE(ConvertCounting(dxf, true, budget, &hooks).ok) << budget;
    EXPECT_EQ(hooks.messages, std::vector<std::string>{"Conversion stopped"}) << budget;
    // Stopped among the first copies: 10 000 would ask far more often.
    EXPECT_LT(hooks.asked, 300) << budget;
  }
}

}  // namespace
}  // namespace dz::test
