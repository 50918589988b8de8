// The texts of the modern reader: TEXT by its justification and split past
// 240 characters, MTEXT lines at their attachment point, ATTRIB after an
// INSERT (in the frame around it, in every cell of an array), ATTDEF.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/limits.h"
#include "core/run_report.h"
#include "geom/angles.h"
#include "support/blocks_support.h"
#include "support/modern_support.h"

namespace dz::test {
namespace {

constexpr double kF = kUnitFactor;
constexpr double kAdvance = 0.84;  // the estimated width of a character, in text heights

RunResult ConvertModern(const ModernParts& parts, ReadOptions read = {}) {
  RunOptions options;
  options.inMemory = true;
  options.read = read;
  return Convert(ModernDxf(parts), options);
}

// A text record as drawing units: its start, its frame and its characters.
struct TextRecord {
  double x, y;    // start of the baseline
  double ux, uy;  // one grid unit along the baseline
  double vx, vy;  // one grid unit upwards
  std::string text;
};

std::vector<TextRecord> Texts(const RunResult& r) {
  EXPECT_TRUE(r.ok) << (r.messages.empty() ? "" : r.messages.back());
  std::vector<TextRecord> out;
  for (const ZrgRecord& rec : RecordsOf(r.zrg)) {
    if (rec.ObjectKind != KindText) continue;
    TextRecord t{rec.Entries[0].X / kF,
                 rec.Entries[0].Y / kF,
                 rec.Entries[1].X / kF,
                 rec.Entries[1].Y / kF,
                 rec.Entries[2].X / kF,
                 rec.Entries[2].Y / kF,
                 ""};
    for (std::size_t i = 3; i < rec.Entries.size(); ++i) t.text += rec.Entries[i].Text;
    out.push_back(t);
  }
  return out;
}

const EntityTypeCounts* CountsOf(const RunResult& r, const std::string& type) {
  for (int i = 0; i < r.report->TypeCount; ++i)
    if (type == r.report->Types[i].Name) return &r.report->Types[i];
  return nullptr;
}

std::vector<Group> ModernText(const std::string& text, const std::vector<Group>& more) {
  std::vector<Group> g = {{0, "TEXT"}, {5, "50"}, {100, "AcDbEntity"}, {8, "0"},  {100, "AcDbText"},
                          {10, "1"},   {20, "2"}, {30, "0"},           {40, "1"}, {1, text}};
  g.insert(g.end(), more.begin(), more.end());
  return g;
}

std::vector<Group> Mtext(const std::vector<Group>& more) {
  std::vector<Group> g = {{0, "MTEXT"}, {5, "60"},          {100, "AcDbEntity"},
                          {8, "0"},     {100, "AcDbMText"}, {10, "10"},
                          {20, "20"},   {30, "0"},          {40, "1"}};
  g.insert(g.end(), more.begin(), more.end());
  return g;
}

std::vector<Group> Attrib(const std::string& text, const std::string& x, const std::string& y,
                          const std::vector<Group>& more = {}, const std::string& flags = "0") {
  std::vector<Group> g = {
      {0, "ATTRIB"}, {5, "70"}, {100, "AcDbEntity"}, {8, "0"},  {100, "AcDbText"},      {10, x},
      {20, y},       {30, "0"}, {40, "1"},           {1, text}, {100, "AcDbAttribute"}, {2, "TAG"},
      {70, flags}};
  g.insert(g.end(), more.begin(), more.end());
  return g;
}

const std::vector<Group> kSeqend = {{0, "SEQEND"}, {5, "7F"}, {8, "0"}};

// Where each justification puts the start of "ABCD" (height 1, width
// 4 × 0.84 = 3.36) of insertion point (1, 2) and alignment point (10, 20).
TEST(ModernText, JustificationPlacesTheStartOfTheBaseline) {
  struct Case {
    const char* name;
    std::vector<Group> groups;
    double x, y;
  } cases[] = {
      {"left on the baseline: the insertion point", {{72, "0"}, {11, "10"}, {21, "20"}}, 1, 2},
      {"centre", {{72, "1"}, {11, "10"}, {21, "20"}}, 10 - 1.68, 20},
      {"right", {{72, "2"}, {11, "10"}, {21, "20"}}, 10 - 3.36, 20},
      {"top left", {{72, "0"}, {73, "3"}, {11, "10"}, {21, "20"}}, 10, 19},
      {"middle centre", {{72, "1"}, {73, "2"}, {11, "10"}, {21, "20"}}, 10 - 1.68, 19.5},
      {"bottom right", {{72, "2"}, {73, "1"}, {11, "10"}, {21, "20"}}, 10 - 3.36, 20 + 1.0 / 3},
      {"middle (72 = 4)", {{72, "4"}, {11, "10"}, {21, "20"}}, 10 - 1.68, 20 - 1.0 / 3},
      {"centre without an alignment point: at the insertion point", {{72, "1"}}, 1 - 1.68, 2},
      {"right, turned by 90 degrees",
       {{72, "2"}, {50, "90"}, {11, "10"}, {21, "20"}},
       10,
       20 - 3.36},
      {"right and backwards: the baseline runs to the left",
       {{72, "2"}, {71, "2"}, {11, "10"}, {21, "20"}},
       10 + 3.36,
       20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<TextRecord> t =
        Texts(ConvertModern({.entities = ModernText("ABCD", c.groups)}));
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].text, "ABCD");
    EXPECT_NEAR(t[0].x, c.x, 1e-9);
    EXPECT_NEAR(t[0].y, c.y, 1e-9);
  }
}

// Aligned and fit texts run from 10/20 to 11/21: the width, and for aligned
// the height too, stretched so that the estimated width is that length.
TEST(ModernText, AlignedAndFitRunBetweenTheirTwoPoints) {
  const double h = 0.05;  // a grid unit of height 1
  for (const char* align : {"3", "5"}) {
    SCOPED_TRACE(align);
    const std::vector<TextRecord> t = Texts(
        ConvertModern({.entities = ModernText("ABCD", {{72, align}, {11, "1"}, {21, "8.72"}})}));
    ASSERT_EQ(t.size(), 1u);
    EXPECT_NEAR(t[0].x, 1, 1e-12);
    EXPECT_NEAR(t[0].y, 2, 1e-12);
    // Along +y, twice as wide as the natural 3.36.
    EXPECT_NEAR(t[0].ux, 0, 1e-12);
    EXPECT_NEAR(t[0].uy, 1.4 * h * 2, 1e-12);
    EXPECT_NEAR(std::hypot(t[0].vx, t[0].vy), std::string(align) == "3" ? 2 * h : h, 1e-12);
  }
}

// A string longer than one record holds is split into records of 240
// characters along its baseline, placed as the whole string is.
TEST(ModernText, ALongStringIsSplitAlongItsBaseline) {
  std::string s;
  for (int i = 0; i < 500; ++i) s += static_cast<char>('a' + i % 26);
  for (const bool centred : {false, true}) {
    SCOPED_TRACE(centred ? "centred" : "left");
    std::vector<Group> more = {{50, "30"}};
    if (centred) more.insert(more.end(), {{72, "1"}, {11, "1"}, {21, "2"}});
    const std::vector<TextRecord> t = Texts(ConvertModern({.entities = ModernText(s, more)}));
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].text + t[1].text + t[2].text, s);
    EXPECT_EQ(t[2].text.size(), 20u);
    const double c = std::cos(kPi / 6), d = std::sin(kPi / 6);
    const double first = centred ? -250 * kAdvance : 0.0;
    for (int i = 0; i < 3; ++i) {
      const double along = first + 240 * i * kAdvance;
      EXPECT_NEAR(t[static_cast<std::size_t>(i)].x, 1 + along * c, 1e-9);
      EXPECT_NEAR(t[static_cast<std::size_t>(i)].y, 2 + along * d, 1e-9);
    }
  }
}

// The lines "AB" and "CD" (height 1, each 1.68 wide, baselines 5/3 apart; the
// block from 1 above the first baseline to 1/3 below the last, 3 high) at
// every attachment point of the insertion point (10, 20).
TEST(ModernMtext, EveryAttachmentPoint) {
  const double firstBaseline[3] = {-1, 1.5 - 1, 3 - 1};  // top, middle, bottom
  const double shift[3] = {0, -0.84, -1.68};             // left, centre, right
  for (int a = 1; a <= 9; ++a) {
    SCOPED_TRACE(a);
    const std::vector<TextRecord> t =
        Texts(ConvertModern({.entities = Mtext({{71, std::to_string(a)}, {1, "AB\\PCD"}})}));
    ASSERT_EQ(t.size(), 2u);
    const int row = (a - 1) / 3, column = (a - 1) % 3;
    EXPECT_EQ(t[0].text, "AB");
    EXPECT_EQ(t[1].text, "CD");
    EXPECT_NEAR(t[0].x, 10 + shift[column], 1e-9);
    EXPECT_NEAR(t[0].y, 20 + firstBaseline[row], 1e-9);
    EXPECT_NEAR(t[1].x, 10 + shift[column], 1e-9);
    EXPECT_NEAR(t[1].y, 20 + firstBaseline[row] - 5.0 / 3, 1e-9);
  }
}

TEST(ModernMtext, ChunksDirectionSpacingAndEmbeddedObjects) {
  struct Case {
    const char* name;
    std::vector<Group> groups;
    std::vector<std::string> lines;
    double x2, y2;  // the second line's start
  } cases[] = {
      {"chunks 3 before the last 1, a code cut between two of them",
       {{3, "{\\fArial|b1;A\\"}, {3, "PB\\S1/"}, {1, "2;}"}},
       {"A", "B1/2"},
       10,
       20 - 1 - 5.0 / 3},
      {"the direction 11/21 wins over 50",
       {{50, "45"}, {11, "0"}, {21, "3"}, {1, "A\\PB"}},
       {"A", "B"},
       10 + 1 + 5.0 / 3,
       20},
      {"the rotation 50 in degrees", {{50, "90"}, {1, "A\\PB"}}, {"A", "B"}, 10 + 1 + 5.0 / 3, 20},
      {"line spacing factor 2", {{44, "2"}, {1, "A\\PB"}}, {"A", "B"}, 10, 20 - 1 - 10.0 / 3},
      {"seen from below (extrusion -Z): upwards is down",
       {{210, "0"}, {220, "0"}, {230, "-1"}, {1, "A\\PB"}},
       {"A", "B"},
       10,
       20 + 1 + 5.0 / 3},
      {"an embedded object repeats the codes: passed over",
       {{1, "A\\PB"}, {101, "Embedded Object"}, {70, "1"}, {10, "99"}, {40, "7"}, {1, "X"}},
       {"A", "B"},
       10,
       20 - 1 - 5.0 / 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = ConvertModern({.entities = Mtext(c.groups)});
    ASSERT_EQ(r.report->FaultCount, 0u);
    const std::vector<TextRecord> t = Texts(r);
    ASSERT_EQ(t.size(), c.lines.size());
    for (std::size_t i = 0; i < t.size(); ++i) EXPECT_EQ(t[i].text, c.lines[i]);
    EXPECT_NEAR(t[1].x, c.x2, 1e-9);
    EXPECT_NEAR(t[1].y, c.y2, 1e-9);
  }
}

TEST(ModernMtext, ALineLongerThanARecordAndAnEmptyOne) {
  const std::string line(300, 'x');
  const std::vector<TextRecord> t = Texts(ConvertModern(
      {.entities =
           Mtext({{71, "3"}, {3, line.substr(0, 250)}, {1, line.substr(250) + "\\P\\PEND"}})}));
  ASSERT_EQ(t.size(), 3u) << "the empty line gives no record";
  EXPECT_EQ(t[0].text.size(), 240u);
  EXPECT_EQ(t[1].text.size(), 60u);
  // Right-aligned: the whole line ends at the insertion point.
  EXPECT_NEAR(t[0].x, 10 - 300 * kAdvance, 1e-9);
  EXPECT_NEAR(t[1].x, 10 - 60 * kAdvance, 1e-9);
  EXPECT_NEAR(t[2].y, 20 - 1 - 2 * 5.0 / 3, 1e-9);
}

// An attribute is in the frame around its insert: a mirrored and turned
// insert places its block, not its attributes.
TEST(ModernAttrib, InTheFrameAroundAMirroredTurnedInsert) {
  const RunResult r = ConvertModern(
      {.blocks = ModernBlock("DOOR", ModernLine("0", "0", "1", "0")),
       .entities = Join({ModernInsert("DOOR", "5", "5", {{41, "-1"}, {50, "30"}, {66, "1"}}),
                         Attrib("A-17", "6", "7", {{50, "210"}, {72, "1"}, {11, "6"}, {21, "7"}}),
                         kSeqend, ModernLine("0", "0", "0", "1")})});
  const std::vector<TextRecord> t = Texts(r);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].text, "A-17");
  // Centred at (6, 7), its baseline turned by 210 degrees.
  const double c = std::cos(kPi * 7 / 6), s = std::sin(kPi * 7 / 6);
  EXPECT_NEAR(t[0].x, 6 - 1.68 * c, 1e-9);
  EXPECT_NEAR(t[0].y, 7 - 1.68 * s, 1e-9);
  EXPECT_NEAR(t[0].ux, 0.07 * c, 1e-12);
  EXPECT_NEAR(t[0].uy, 0.07 * s, 1e-12);
  // The block's line: from the insertion point along -x turned by 30.
  const std::vector<LineRecord> lines = LineRecords(r.zrg);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NEAR(lines[0].x2 / kF, 5 - std::cos(kPi / 6), 1e-9);
  EXPECT_NEAR(lines[0].y2 / kF, 5 - std::sin(kPi / 6), 1e-9);
  EXPECT_EQ(CountsOf(r, "ATTRIB")->Converted, 1u);
}

TEST(ModernAttrib, WhatIsDrawnOfThem) {
  const std::vector<Group> frozen =
      Table("LAYER", {LayerEntry("0", "7"), LayerEntry("F", "7", "1")});
  struct Case {
    const char* name;
    ModernParts parts;
    std::vector<std::string> texts;
    const char* notDrawnAs = nullptr;  // the reason counted for the attribute
  } cases[] = {
      {"invisible (70 & 1)",
       {.blocks = ModernBlock("B", {}),
        .entities = Join({ModernInsert("B", "0", "0", {{66, "1"}}), Attrib("SEEN", "0", "0"),
                          Attrib("HIDDEN", "0", "0", {}, "1"), kSeqend})},
       {"SEEN"},
       "invisible"},
      {"the insert on a frozen layer",
       {.tables = frozen,
        .blocks = ModernBlock("B", {}),
        .entities =
            Join({ModernInsert("B", "0", "0", {{66, "1"}}, "F"), Attrib("X", "0", "0"), kSeqend})},
       {},
       "frozen layers"},
      {"an array insert: in every cell",
       {.blocks = ModernBlock("B", {}),
        .entities = Join(
            {ModernInsert("B", "0", "0", {{66, "1"}, {70, "2"}, {71, "2"}, {44, "10"}, {45, "5"}}),
             Attrib("N", "1", "1"), kSeqend})},
       {"N", "N", "N", "N"}},
      {"an embedded MTEXT instead of the string",
       {.blocks = ModernBlock("B", {}),
        .entities = Join(
            {ModernInsert("B", "0", "0", {{66, "1"}}),
             Attrib("ONE LINE", "0", "0",
                    {{101, "Embedded Object"}, {10, "3"}, {20, "4"}, {40, "1"}, {1, "L1\\PL2"}}),
             kSeqend})},
       {"L1", "L2"}},
      {"ATTDEF: not in a block, its tag outside one",
       {.blocks = ModernBlock("B", Attrib("DEFAULT", "0", "0")),
        .entities = Join({ModernInsert("B", "0", "0"),
                          {{0, "ATTDEF"},
                           {8, "0"},
                           {10, "0"},
                           {20, "0"},
                           {40, "1"},
                           {1, "DEFAULT"},
                           {3, "Prompt"},
                           {2, "TAG"},
                           {70, "0"}}})},
       {"TAG"}},
  };
  // The block of the ATTDEF case holds an ATTDEF, not an ATTRIB.
  for (Group& g : cases[4].parts.blocks)
    if (g.code == 0 && g.value == "ATTRIB") g.value = "ATTDEF";
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = ConvertModern(c.parts);
    std::vector<std::string> texts;
    for (const TextRecord& t : Texts(r)) texts.push_back(t.text);
    EXPECT_EQ(texts, c.texts);
    if (c.notDrawnAs) {
      EXPECT_EQ(CountsOf(r, "ATTRIB")->NotDrawn, 1u);
      uint64_t reason = 0;
      for (int i = 0; i < kNotDrawnReasonCount; ++i)
        if (NotDrawnReasonName(static_cast<NotDrawnReason>(i)) == c.notDrawnAs)
          reason = r.report->NotDrawn[i];
      EXPECT_GE(reason, 1u);
    }
  }
  const RunResult cells = ConvertModern(cases[2].parts);
  std::vector<std::pair<double, double>> at;
  for (const TextRecord& t : Texts(cells)) at.push_back({t.x, t.y});
  EXPECT_EQ(at, (std::vector<std::pair<double, double>>{{1, 1}, {11, 1}, {1, 6}, {11, 6}}));
  const RunResult attdef = ConvertModern(cases[4].parts);
  EXPECT_EQ(attdef.report->NotDrawn[static_cast<int>(NotDrawnReason::AttributeDefinition)], 1u);
}

// The R12 reader keeps skipping them; --dxf modern draws them in an R12 file.
TEST(ModernAttrib, OnlyTheModernReaderDrawsThem) {
  const std::string r12 = BlocksAndEntities({Block("B", "0", "0", Line("0", "0", "1", "0"))},
                                            Join({Insert("B", "0", "0", {{66, "1"}}),
                                                  {{0, "ATTRIB"},
                                                   {8, "0"},
                                                   {10, "2"},
                                                   {20, "3"},
                                                   {40, "1"},
                                                   {1, "A-17"},
                                                   {2, "TAG"},
                                                   {70, "0"}},
                                                  {{0, "SEQEND"}, {8, "0"}}}));
  RunOptions options;
  options.inMemory = true;
  EXPECT_TRUE(Texts(Convert(r12, options)).empty());
  options.read.Mode = DxfMode::Modern;
  const std::vector<TextRecord> t = Texts(Convert(r12, options));
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].text, "A-17");
}

TEST(ModernAttrib, AttributesMustEndWithSeqend) {
  const RunResult r =
      ConvertModern({.blocks = ModernBlock("B", {}),
                     .entities = Join({ModernInsert("B", "0", "0", {{66, "1"}}),
                                       Attrib("A", "0", "0"), ModernLine("0", "0", "1", "0")})});
  EXPECT_EQ(ErrorNumber(r.messages), 10);
}

}  // namespace
}  // namespace dz::test
