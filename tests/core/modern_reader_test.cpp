// The modern reader: which reader reads a drawing, the sections in any
// order, the HEADER variables, the LAYER and LTYPE tables, the common groups
// of modern entities, what is not drawn, entity faults, units, text and the
// longer lines.
#include <gtest/gtest.h>

#include "core/aci_palette.h"
#include "core/drawing.h"
#include "core/limits.h"
#include "support/blocks_support.h"
#include "support/modern_support.h"

namespace dz::test {
namespace {

constexpr double kMm = kUnitFactor / 25.4;  // ZRG units per millimetre

RunResult ConvertModern(const ModernParts& parts, ReadOptions read = {}) {
  RunOptions options;
  options.inMemory = true;
  options.read = read;
  return Convert(ModernDxf(parts), options);
}

const EntityTypeCounts* CountsOf(const RunResult& r, const std::string& type) {
  for (int i = 0; i < r.report->TypeCount; ++i)
    if (type == r.report->Types[i].Name) return &r.report->Types[i];
  return nullptr;
}

uint64_t NotDrawn(const RunResult& r, NotDrawnReason reason) {
  return r.report->NotDrawn[static_cast<int>(reason)];
}

TEST(ModernReader, WhichReaderReadsTheDrawing) {
  // Colour 256 (BYLAYER) tells the readers apart: the R12 reader refuses it.
  const std::vector<Group> line = ModernLine("0", "0", "1", "0", {{62, "256"}});
  struct Case {
    std::string version;
    DxfMode mode;
    bool modern;
  } cases[] = {
      {"AC1015", DxfMode::Auto, true},   {"AC1012", DxfMode::Auto, true},
      {"AC1032", DxfMode::Auto, true},   {"AC1009", DxfMode::Auto, false},
      {"AC1006", DxfMode::Auto, false},  {"", DxfMode::Auto, false},
      {"AC1015", DxfMode::R12, false},   {"", DxfMode::Modern, true},
      {"AC1009", DxfMode::Modern, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version + " " + std::string(DxfModeName(c.mode)));
    ReadOptions read;
    read.Mode = c.mode;
    const RunResult r = ConvertModern({.version = c.version, .entities = line}, read);
    EXPECT_EQ(r.drawing.Modern, c.modern);
    EXPECT_EQ(r.ok, c.modern);
    if (!c.modern) {
      EXPECT_REPORT(r, "Error 12:\nIllegal layer color\nin line " +
                           std::to_string(c.version.empty() ? 16 : 26));
    }
  }
}

TEST(ModernReader, AcadVerFromTheFirstBytes) {
  struct Case {
    std::string head;
    AcadVerScan scan;
    std::string version;
  } cases[] = {
      {"  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n", AcadVerScan::Found, "AC1015"},
      {"0\r\nSECTION\r\n2\r\nHEADER\r\n9\r\n$ACADVER\r\n1\r\nAC1027\r\n", AcadVerScan::Found,
       "AC1027"},
      {"999\nmade by hand\n  0\nSECTION\n  2\nHEADER\n  9\n$HANDSEED\n  5\nFF\n  9\n$ACADVER\n"
       "  1\nAC1018\n",
       AcadVerScan::Found, "AC1018"},
      {"  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\n", AcadVerScan::More, ""},
      {"  0\nSECTION\n  2\nHEA", AcadVerScan::More, ""},
      {"", AcadVerScan::More, ""},
      {"  0\nSECTION\n  2\nENTITIES\n", AcadVerScan::None, ""},
      {"  0\nSECTION\n  2\nHEADER\n  9\n$INSBASE\n 10\n0\n  0\nENDSEC\n", AcadVerScan::None, ""},
      {"  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  9\n$X\n", AcadVerScan::None, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.head);
    char out[kMaxAcadVerLength + 1];
    EXPECT_EQ(FindAcadVer(c.head, out), c.scan);
    EXPECT_EQ(std::string(out), c.version);
  }
}

TEST(ModernReader, SectionsItDoesNotNeedAreSkippedWhereverTheyStand) {
  const std::vector<Group> extra = {
      {0, "SECTION"},    {2, "THUMBNAILIMAGE"}, {90, "4"},
      {310, "00FF00FF"}, {0, "ENDSEC"},         {0, "SECTION"},
      {2, "CLASSES"},    {0, "CLASS"},          {1, "ACDBDICTIONARYWDFLT"},
      {0, "ENDSEC"},     {0, "SECTION"},        {2, "MYSECTION"},
      {0, "ENDSEC"}};
  std::vector<Group> g = {
      {0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1015"}, {0, "ENDSEC"}};
  g.insert(g.end(), extra.begin(), extra.end());
  g.insert(g.end(), {{0, "SECTION"}, {2, "ENTITIES"}});
  const std::vector<Group> line = ModernLine("0", "0", "1", "1");
  g.insert(g.end(), line.begin(), line.end());
  g.push_back({0, "ENDSEC"});
  g.insert(g.end(), extra.begin(), extra.end());
  g.insert(
      g.end(),
      {{0, "SECTION"}, {2, "OBJECTS"}, {0, "DICTIONARY"}, {5, "C"}, {0, "ENDSEC"}, {0, "EOF"}});
  const RunResult r = Convert(Dxf(g), {.inMemory = true});
  ASSERT_TRUE(r.ok) << r.messages.back();
  EXPECT_EQ(RecordsOf(r.zrg).size(), 1u);
}

TEST(ModernReader, StructuralFaultsStillStopTheRun) {
  ReadOptions modern;
  modern.Mode = DxfMode::Modern;
  const std::string line = "  0\nLINE\n  8\n0\n 10\n0\n 20\n0\n 11\n1\n 21\n1\n";
  struct Case {
    std::string dxf;
    std::string message;
  } cases[] = {
      // A second ENTITIES section.
      {"  0\nSECTION\n  2\nENTITIES\n" + line +
           "  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n"
           "  0\nENDSEC\n  0\nEOF\n",
       "Error 10:\nIncorrect group\nin lines 21-22"},
      // No ENTITIES at all.
      {"  0\nSECTION\n  2\nBLOCKS\n  0\nENDSEC\n  0\nEOF\n",
       "Error 10:\nIncorrect group\nin lines 7-8"},
      // Something other than a section.
      {"  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n  0\nLINE\n  0\nEOF\n",
       "Error 10:\nIncorrect group\nin lines 7-8"},
      // A number that is none, in an entity.
      {"  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\n0\n 10\nx\n  0\nENDSEC\n  0\nEOF\n",
       "Error 5:\nNot a double value\nin line 10"},
      // The end of the input inside a line.
      {"  0\nSECTION\n  2\nENTITIES\n  0\nLI", "Error 7:\nUnexpected end of input file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dxf);
    const RunResult r = Convert(c.dxf, {.inMemory = true, .read = modern});
    EXPECT_REPORT(r, c.message);
  }
}

TEST(ModernReader, HeaderVariablesAfterAStrayEndsecStillCount) {
  // Some writers end HEADER after its first variables and go on with more.
  const std::string dxf =
      Dxf({{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"},  {1, "AC1015"},   {9, "$HANDSEED"},
           {5, "FFFF"},    {0, "ENDSEC"}, {9, "$INSUNITS"}, {70, "4"},       {9, "$DIMASZ"},
           {40, "2.5"},    {0, "ENDSEC"}, {0, "SECTION"},   {2, "ENTITIES"}, {0, "POINT"},
           {8, "0"},       {10, "10"},    {20, "0"},        {0, "ENDSEC"},   {0, "EOF"}});
  const RunResult r = Convert(dxf, {.inMemory = true});
  ASSERT_TRUE(r.ok) << r.messages.back();
  EXPECT_EQ(r.drawing.InsUnits, 4);
  EXPECT_DOUBLE_EQ(r.drawing.Header.DimAsz, 2.5);
  EXPECT_DOUBLE_EQ(RecordsOf(r.zrg).at(0).Entries.at(0).X, 10 * kMm);
}

TEST(ModernReader, LayersColourTrueColourLineweightFrozenAndOff) {
  const std::vector<Group> layers =
      Table("LAYER",
            {LayerEntry("Walls", "1"), LayerEntry("Hidden", "-3"), LayerEntry("Frozen", "5", "1"),
             LayerEntry("Title block", "7", "0", {{420, "1193046"}}),
             LayerEntry("Heavy", "2", "0", {{370, "50"}})});
  std::vector<Group> entities;
  for (const char* layer : {"Walls", "WALLS", "Hidden", "Frozen", "Title block", "Heavy", "New"}) {
    const std::vector<Group> l = ModernLine("0", "0", "1", "0", {}, layer);
    entities.insert(entities.end(), l.begin(), l.end());
  }
  const RunResult r = ConvertModern({.tables = layers, .entities = entities});
  ASSERT_TRUE(r.ok) << r.messages.back();
  const std::vector<ZrgRecord> records = RecordsOf(r.zrg);
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[0].Color1, 0x0000FFu);  // red
  EXPECT_EQ(records[1].LayerIndex, records[0].LayerIndex) << "names differ only in case";
  EXPECT_EQ(records[2].Color1, 0x563412u);  // the true colour 0x123456, R + 256 G + 65536 B
  EXPECT_EQ(records[3].LineWidth, 50);
  EXPECT_EQ(records[0].LineWidth, 25);
  EXPECT_EQ(records[4].Color1, 0x000000u) << "a layer the table lacks: colour 7";
  EXPECT_NE(records[4].LayerIndex, 0) << "it gets a layer of its own";
  EXPECT_EQ(NotDrawn(r, NotDrawnReason::OffLayer), 1u);
  EXPECT_EQ(NotDrawn(r, NotDrawnReason::FrozenLayer), 1u);
  ASSERT_NE(CountsOf(r, "LINE"), nullptr);
  EXPECT_EQ(CountsOf(r, "LINE")->Converted, 5u);
  EXPECT_EQ(CountsOf(r, "LINE")->NotDrawn, 2u);
}

TEST(ModernReader, MoreLayersThanR12AllowsUpToTheLimit) {
  auto drawing = [](int count) {
    std::vector<std::vector<Group>> entries;
    for (int i = 1; i < count; ++i) entries.push_back(LayerEntry(std::to_string(i) + "L", "1"));
    return ModernParts{.tables = Table("LAYER", entries),
                       .entities = ModernLine("0", "0", "1", "0")};
  };
  EXPECT_TRUE(ConvertModern(drawing(kMaxModernLayers)).ok);
  const RunResult r = ConvertModern(drawing(kMaxModernLayers + 1));
  ASSERT_FALSE(r.ok);
  EXPECT_EQ(ErrorNumber(r.messages), 6);
}

TEST(ModernReader, Colours) {
  const std::vector<Group> layers = Table("LAYER", {LayerEntry("Green", "3")});
  struct Case {
    std::vector<Group> groups;
    uint32_t rgb;
  } cases[] = {
      {{}, 0x00FF00},
      {{{62, "256"}}, 0x00FF00},
      {{{62, "257"}}, 0x00FF00},
      {{{62, "0"}}, 0x00FF00},  // BYBLOCK outside a block: the layer's
      {{{62, "1"}}, 0x0000FF},
      {{{62, "-1"}}, 0x0000FF},
      {{{62, "16"}}, *PaletteColor(16)},
      {{{62, "255"}}, *PaletteColor(255)},
      {{{62, "1"}, {420, "16711680"}}, 0x0000FF},  // 0xFF0000, true colour red
      {{{420, "255"}}, 0xFF0000},                  // 0x0000FF, blue
  };
  for (const Case& c : cases) {
    const RunResult r = ConvertModern(
        {.tables = layers, .entities = ModernLine("0", "0", "1", "0", c.groups, "Green")});
    ASSERT_TRUE(r.ok) << r.messages.back();
    EXPECT_EQ(RecordsOf(r.zrg).at(0).Color1, c.rgb) << c.groups.size();
  }
  // 16 to 255 are the standard palette, not the 16 colours of R12.
  EXPECT_NE(*PaletteColor(16), ColorTable[0]);
}

TEST(ModernReader, LineweightsAndLineTypes) {
  const std::vector<Group> tables =
      Join({Table("LTYPE",
                  {{{0, "LTYPE"}, {2, "ISO dash"}, {70, "0"}, {73, "2"}, {49, "12"}, {49, "-3"}},
                   {{0, "LTYPE"}, {2, "Dots"}, {73, "2"}, {49, "0"}, {49, "-2"}},
                   {{0, "LTYPE"},
                    {2, "Dash dot dot"},
                    {73, "6"},
                    {49, "5"},
                    {49, "-1"},
                    {49, "0"},
                    {49, "-1"},
                    {49, "0"},
                    {49, "-1"}},
                   {{0, "LTYPE"}, {2, "Plain"}, {73, "0"}}}),
            Table("LAYER", {{{0, "LAYER"}, {2, "Heavy"}, {62, "1"}, {370, "50"}, {6, "Dots"}}})});
  struct Case {
    std::vector<Group> groups;
    uint16_t width;
    uint16_t style;
  } cases[] = {
      {{}, 50, 6},
      {{{370, "-1"}}, 50, 6},
      {{{370, "-2"}}, 50, 6},  // BYBLOCK outside a block: the layer's
      {{{370, "-3"}}, 25, 6},
      {{{370, "13"}}, 13, 6},
      {{{6, "BYLAYER"}}, 50, 6},
      {{{6, "iso DASH"}}, 50, 4},
      {{{6, "Dash dot dot"}}, 50, 8},
      {{{6, "Plain"}}, 50, 2},
      {{{6, "dashed"}}, 50, 4},
      {{{6, "Unknown"}}, 50, 5},
  };
  for (const Case& c : cases) {
    const RunResult r = ConvertModern(
        {.tables = tables, .entities = ModernLine("0", "0", "1", "0", c.groups, "Heavy")});
    ASSERT_TRUE(r.ok) << r.messages.back();
    const ZrgRecord record = RecordsOf(r.zrg).at(0);
    EXPECT_EQ(record.LineWidth, c.width) << c.groups.size();
    EXPECT_EQ(record.LineType, c.style) << c.groups.size();
  }
}

TEST(ModernReader, ApplicationGroupsAndExtendedDataAreNotTheEntitys) {
  // Inside 102 {...} and in extended data, codes that the LINE has (10, 62)
  // mean something else.
  const std::vector<Group> line = {{0, "LINE"},   {5, "2B"},   {102, "{ACAD_REACTORS"},
                                   {330, "1F"},   {10, "99"},  {102, "}"},
                                   {8, "0"},      {10, "1"},   {20, "2"},
                                   {11, "3"},     {21, "4"},   {1001, "APP"},
                                   {1010, "7"},   {1020, "8"}, {1070, "62"},
                                   {1000, "text"}};
  const RunResult r = ConvertModern({.entities = line});
  ASSERT_TRUE(r.ok) << r.messages.back();
  const ZrgRecord record = RecordsOf(r.zrg).at(0);
  EXPECT_DOUBLE_EQ(record.Entries[0].X, 1 * kUnitFactor);
  EXPECT_DOUBLE_EQ(record.Entries[1].Y, 4 * kUnitFactor);
}

TEST(ModernReader, WhatIsNotDrawn) {
  const std::vector<Group> entities = Join({ModernLine("0", "0", "1", "0", {{67, "1"}}),
                                            ModernLine("0", "0", "1", "0", {{60, "1"}}),
                                            {{0, "POINT"}, {8, "Defpoints"}, {10, "1"}, {20, "1"}},
                                            {{0, "POINT"}, {8, "0"}, {10, "1"}, {20, "1"}},
                                            ModernLine("0", "0", "2", "0")});
  const RunResult r = ConvertModern({.entities = entities});
  ASSERT_TRUE(r.ok) << r.messages.back();
  EXPECT_EQ(RecordsOf(r.zrg).size(), 2u);
  EXPECT_EQ(NotDrawn(r, NotDrawnReason::PaperSpace), 1u);
  EXPECT_EQ(NotDrawn(r, NotDrawnReason::Invisible), 1u);
  EXPECT_EQ(NotDrawn(r, NotDrawnReason::Defpoints), 1u);
  EXPECT_EQ(CountsOf(r, "POINT")->NotDrawn, 1u);
  EXPECT_EQ(CountsOf(r, "LINE")->NotDrawn, 2u);
}

TEST(ModernReader, EntityFaultsSkipTheEntityAndAreReported) {
  // Lines: 1-10 HEADER, 11-14 ENTITIES; the LINE without 21 starts at line 15.
  const std::vector<Group> entities = Join({
      {{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}},
      {{0, "LINE"}, {8, "0"}, {10, "0"}, {10, "5"}, {20, "0"}, {11, "1"}, {21, "1"}},
      {{0, "LINE"}, {8, "0"}, {62, "300"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}},
      {{0, "POLYLINE"},
       {8, "0"},
       {66, "1"},
       {0, "VERTEX"},
       {8, "0"},
       {10, "0"},
       {20, "0"},
       {0, "VERTEX"},
       {8, "0"},
       {10, "1"},
       {0, "VERTEX"},
       {8, "0"},
       {10, "2"},
       {20, "0"},
       {0, "SEQEND"}},
      ModernLine("0", "0", "1", "0"),
  });
  const RunResult r = ConvertModern({.entities = entities});
  ASSERT_TRUE(r.ok) << r.messages.back();
  EXPECT_TRUE(r.messages.empty());
  // The polyline's fault comes with its second vertex, before its first
  // segment: only the last LINE is drawn.
  EXPECT_EQ(RecordsOf(r.zrg).size(), 1u);
  const RunReport& report = *r.report;
  ASSERT_EQ(report.KeptFaults, 4);
  EXPECT_EQ(std::string(report.Faults[0].Message),
            "Error 19:\nIncomplete entity definition\nin lines 15-24");
  EXPECT_EQ(report.Faults[0].lines.first, 15);
  EXPECT_EQ(std::string(report.Faults[0].Entity), "LINE");
  EXPECT_EQ(std::string(report.Faults[1].Message),
            "Error 13:\nGroup appears twice\nat lines 29 and 31");
  EXPECT_EQ(std::string(report.Faults[2].Message), "Error 12:\nIllegal layer color\nin line 44");
  EXPECT_EQ(report.Faults[3].error, Error::IncompleteEntity);
  EXPECT_EQ(std::string(report.Faults[3].Entity), "POLYLINE");
  EXPECT_EQ(CountsOf(r, "LINE")->Skipped[static_cast<int>(SkipReason::Fault)], 3u);
  EXPECT_EQ(CountsOf(r, "LINE")->Converted, 1u);
  EXPECT_EQ(CountsOf(r, "VERTEX"), nullptr) << "the faulty polyline's vertices went with it";

  // --strict: the first fault ends the run as in the R12 reader.
  ReadOptions strict;
  strict.Strict = true;
  EXPECT_REPORT(ConvertModern({.entities = entities}, strict),
                "Error 19:\nIncomplete entity definition\nin lines 15-24");
}

TEST(ModernReader, LongLines) {
  const std::string long300(300, 'x');
  const std::string long9000(9000, 'y');
  // A comment and a name longer than R12 lines, extended data longer than
  // the modern reader keeps: all read.
  const std::vector<Group> layer = {{999, long300}};
  const RunResult ok = ConvertModern(
      {.entities = Join({layer, ModernLine("0", "0", "1", "0", {{1000, long9000}})})});
  ASSERT_TRUE(ok.ok) << ok.messages.back();
  EXPECT_EQ(ok.report->TruncatedValues, 0u) << "a value nothing uses is not counted";

  // A text longer than the reader keeps is cut and counted, and longer than
  // one text record holds: it is split into records of 240 characters.
  const RunResult text = ConvertModern(
      {.entities = {{0, "TEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, long9000}}});
  ASSERT_TRUE(text.ok);
  EXPECT_EQ(text.report->TruncatedValues, 1u);
  EXPECT_EQ(text.report->FaultCount, 0u);
  EXPECT_EQ(text.records, (kMaxModernLine + kMaxStringLength - 1) / kMaxStringLength);

  // A name of more than 255 characters.
  const RunResult name =
      ConvertModern({.entities = ModernLine("0", "0", "1", "0", {{6, long300}})});
  EXPECT_EQ(name.report->FaultCount, 1u);
  EXPECT_EQ(name.report->Faults[0].error, Error::NameTooLong);
}

TEST(ModernReader, TheLastLineMayEndWithoutALineBreak) {
  std::string dxf = ModernDxf({.entities = ModernLine("0", "0", "1", "0")});
  dxf.pop_back();  // "EOF" without its line feed
  EXPECT_TRUE(Convert(dxf, {.inMemory = true}).ok);
  ReadOptions r12;
  r12.Mode = DxfMode::R12;
  const RunResult r = Convert(dxf, {.inMemory = true, .read = r12});
  EXPECT_REPORT(r, "Error 7:\nUnexpected end of input file");
  EXPECT_EQ(r.report->Hint, ReadHint::LastLineWithoutBreak);
}

TEST(ModernReader, Units) {
  const std::vector<Group> point = {{0, "POINT"}, {8, "0"}, {10, "2"}, {20, "1"}};
  struct Case {
    const char* insunits;  // nullptr: none
    int override;          // --units, -1 none
    double factor;
  } cases[] = {
      {nullptr, -1, kUnitFactor},  {"0", -1, kUnitFactor},
      {"1", -1, kUnitFactor},      {"4", -1, kMm},
      {"5", -1, 10 * kMm},         {"6", -1, 1000 * kMm},
      {"2", -1, 12 * kUnitFactor}, {"4", 1, kUnitFactor},
      {"99", -1, kUnitFactor},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.insunits ? c.insunits : "none");
    ReadOptions read;
    read.UnitsOverride = c.override;
    ModernParts parts{.entities = point};
    if (c.insunits) parts.header = {{9, "$INSUNITS"}, {70, c.insunits}};
    const RunResult r = ConvertModern(parts, read);
    ASSERT_TRUE(r.ok);
    EXPECT_DOUBLE_EQ(RecordsOf(r.zrg).at(0).Entries[0].X, 2 * c.factor);
  }
  // --units in the R12 reader too; $INSUNITS only in the modern one.
  ReadOptions feet;
  feet.UnitsOverride = 2;
  const RunResult r12 = Convert(EntitiesOnly(point), {.inMemory = true, .read = feet});
  ASSERT_TRUE(r12.ok);
  EXPECT_DOUBLE_EQ(RecordsOf(r12.zrg).at(0).Entries[0].X, 2 * 12 * kUnitFactor);
}

TEST(ModernReader, TextByVersionAndCodePage) {
  struct Case {
    std::string version;
    std::string codePage;
    std::string text;
    Unmappable policy;
    std::string bytes;
    uint64_t replaced;
  } cases[] = {
      {"AC1021", "",
       "Ma\xC3\x9F"
       "e \xE2\x82\xAC",
       Unmappable::Question,
       "Ma\xDF"
       "e \x80",
       0},
      {"AC1021", "", "\xE6\x97\xA5\xE6\x9C\xAC", Unmappable::Question, "??", 2},
      {"AC1021", "", "\xE6\x97\xA5", Unmappable::Escape, "\\U+65E5", 1},
      {"AC1021", "",
       "a\xE6\x97\xA5"
       "b",
       Unmappable::Drop, "ab", 1},
      {"AC1015", "ANSI_1252", "caf\xE9", Unmappable::Question, "caf\xE9", 0},
      {"AC1015", "ANSI_1251", "\xC0", Unmappable::Question, "?", 1},
      {"AC1015", "", "\\U+00E9 %%d %%c %%p", Unmappable::Question, "\xE9 \xB0 \xD8 \xB1", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ReadOptions read;
    read.UnmappablePolicy = c.policy;
    ModernParts parts{
        .version = c.version,
        .entities = {{0, "TEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, c.text}}};
    if (!c.codePage.empty()) parts.header = {{9, "$DWGCODEPAGE"}, {3, c.codePage}};
    const RunResult r = ConvertModern(parts, read);
    ASSERT_TRUE(r.ok) << r.messages.back();
    EXPECT_EQ(RecordText(RecordsOf(r.zrg).at(0)), c.bytes);
    EXPECT_EQ(r.report->ReplacedCharacters, c.replaced);
  }
}

TEST(ModernReader, ByteOrderMark) {
  const std::string dxf =
      std::string("\xEF\xBB\xBF") + ModernDxf({.entities = ModernLine("0", "0", "1", "0")});
  const RunResult modern = Convert(dxf, {.inMemory = true});
  EXPECT_TRUE(modern.ok);
  EXPECT_TRUE(modern.drawing.Modern);
  // The R12 reader reads the mark as part of the first code line.
  const RunResult r12 = Convert(std::string("\xEF\xBB\xBF") + EntitiesOnly({}), {.inMemory = true});
  EXPECT_REPORT(r12, "Error 9:\nSyntax error in line\n1 of input file");
  EXPECT_EQ(r12.drawing.Signature.Kind, InputKind::Utf8Bom);
}

TEST(ModernReader, Extrusion) {
  // -Z: the plane seen from above is mirrored (x -> -x); a circle stays a
  // circle, an arc keeps its parameter angles.
  const RunResult circle = ConvertModern({.entities = {{0, "CIRCLE"},
                                                       {8, "0"},
                                                       {10, "1"},
                                                       {20, "2"},
                                                       {30, "0"},
                                                       {40, "1"},
                                                       {210, "0"},
                                                       {220, "0"},
                                                       {230, "-1"}}});
  ASSERT_TRUE(circle.ok);
  const ZrgRecord c = RecordsOf(circle.zrg).at(0);
  EXPECT_DOUBLE_EQ(c.Entries[0].X, -1 * kUnitFactor);
  EXPECT_DOUBLE_EQ(c.Entries[0].Y, 2 * kUnitFactor);
  EXPECT_DOUBLE_EQ(c.Entries[1].X, -2 * kUnitFactor);  // the 0° axis point
  EXPECT_DOUBLE_EQ(c.Entries[2].Y, 3 * kUnitFactor);   // the 90° axis point

  // +X: the plane stands upright along world Y; seen from above a circle at
  // elevation 5 is a line of points at x = 5.
  const RunResult upright = ConvertModern({.entities = {{0, "CIRCLE"},
                                                        {8, "0"},
                                                        {10, "2"},
                                                        {20, "3"},
                                                        {30, "5"},
                                                        {40, "1"},
                                                        {210, "1"},
                                                        {220, "0"},
                                                        {230, "0"}}});
  ASSERT_TRUE(upright.ok);
  const ZrgRecord u = RecordsOf(upright.zrg).at(0);
  EXPECT_DOUBLE_EQ(u.Entries[0].X, 5 * kUnitFactor);
  EXPECT_DOUBLE_EQ(u.Entries[0].Y, 2 * kUnitFactor);
  EXPECT_DOUBLE_EQ(u.Entries[1].Y, 3 * kUnitFactor);
  EXPECT_DOUBLE_EQ(u.Entries[2].X, 5 * kUnitFactor);

  // A LINE's extrusion is not a plane: its points are world points.
  const RunResult line = ConvertModern(
      {.entities = ModernLine("1", "0", "2", "0", {{210, "0"}, {220, "0"}, {230, "-1"}})});
  EXPECT_DOUBLE_EQ(RecordsOf(line.zrg).at(0).Entries[0].X, 1 * kUnitFactor);

  // The +Z extrusion written out changes no byte.
  const RunResult plain = ConvertModern(
      {.entities = {
           {0, "ARC"}, {8, "0"}, {10, "1"}, {20, "2"}, {40, "1"}, {50, "10"}, {51, "80"}}});
  const RunResult plusZ = ConvertModern({.entities = {{0, "ARC"},
                                                      {8, "0"},
                                                      {10, "1"},
                                                      {20, "2"},
                                                      {40, "1"},
                                                      {50, "10"},
                                                      {51, "80"},
                                                      {210, "0"},
                                                      {220, "0"},
                                                      {230, "1"}}});
  EXPECT_EQ(plain.zrg.substr(kZrgHeaderSize), plusZ.zrg.substr(kZrgHeaderSize));
}

TEST(ModernReader, BinaryDxfIsRecognised) {
  const std::string dxf = std::string("AutoCAD Binary DXF\r\n\x1a\0", 22) + "\x00\x00SECTION";
  const RunResult r = Convert(dxf, {.inMemory = true});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.drawing.Signature.Kind, InputKind::BinaryDxf);
}

}  // namespace
}  // namespace dz::test
