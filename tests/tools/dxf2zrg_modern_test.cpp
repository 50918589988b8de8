// The command line and modern drawings: the line after a run that left
// something out, the lines that say why a drawing fails, the reader options
// and the JSON report.
#include <gtest/gtest.h>

#include <map>

#include <nlohmann/json.hpp>

#include "support/blocks_support.h"
#include "support/modern_support.h"
#include "support/process_support.h"
#include "support/test_support.h"

namespace dz::test {
namespace {

ProcessResult Dxf2Zrg(const std::vector<std::string>& args) {
  return RunProgram(DZ_DXF2ZRG, args, "", {"SOURCE_DATE_EPOCH=0"});
}

// Two lines drawn, two MLINEs skipped, one line in paper space, one on a
// frozen layer, a text with two characters ZRG text lacks, a LINE with a
// fault.
std::string LeftOut() {
  return ModernDxf({.version = "AC1021",
                    .tables = Table("LAYER", {LayerEntry("Ice", "5", "1")}),
                    .entities = Join({ModernLine("0", "0", "1", "0"),
                                      {{0, "MLINE"}, {8, "0"}, {10, "0"}},
                                      {{0, "MLINE"}, {8, "0"}, {10, "0"}},
                                      ModernLine("0", "0", "1", "0", {{67, "1"}}),
                                      ModernLine("0", "0", "1", "0", {}, "Ice"),
                                      {{0, "TEXT"},
                                       {8, "0"},
                                       {10, "0"},
                                       {20, "0"},
                                       {40, "1"},
                                       {1, "\xE6\x97\xA5\xE6\x9C\xAC"}},
                                      {{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}}})});
}

TEST(Dxf2ZrgModern, OneLineSaysWhatWasLeftOut) {
  ScratchDir dir;
  WriteFile(dir.File("PLAN.DXF"), LeftOut());
  const ProcessResult r = Dxf2Zrg({dir.File("PLAN.DXF"), dir.File("PLAN.ZRG")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "dxf2zrg: " + dir.File("PLAN.DXF") +
                       ": 2 records; skipped 2 MLINE, 1 LINE with a fault; not drawn 1 in paper "
                       "space, 1 on frozen layers; 2 characters became \"?\"\n");
  // -q keeps it quiet; a drawing with nothing left out says nothing.
  EXPECT_EQ(Dxf2Zrg({"-q", dir.File("PLAN.DXF"), dir.File("PLAN.ZRG")}).err, "");
  WriteFile(dir.File("FULL.DXF"), ModernDxf({.entities = ModernLine("0", "0", "1", "0")}));
  EXPECT_EQ(Dxf2Zrg({dir.File("FULL.DXF"), dir.File("FULL.ZRG")}).err, "");
  // The R12 reader says what it skipped too.
  WriteFile(dir.File("R12.DXF"), EntitiesOnly({{0, "3DFACE"}, {8, "0"}, {10, "0"}}));
  EXPECT_EQ(Dxf2Zrg({dir.File("R12.DXF"), dir.File("R12.ZRG")}).err,
            "dxf2zrg: " + dir.File("R12.DXF") + ": 0 records; skipped 1 3DFACE\n");
  // Escapes instead of "?".
  EXPECT_NE(Dxf2Zrg({"--unmappable", "escape", dir.File("PLAN.DXF"), dir.File("PLAN.ZRG")})
                .err.find("2 characters became \\U+ escapes"),
            std::string::npos);
}

TEST(Dxf2ZrgModern, LinesThatSayWhyADrawingFails) {
  ScratchDir dir;
  const std::string modern = ModernDxf({.tables = Table("LAYER", {LayerEntry("A", "1")}),
                                        .entities = ModernLine("0", "0", "1", "0")});
  std::string noBreak = EntitiesOnly({{0, "POINT"}, {8, "0"}, {10, "0"}, {20, "0"}});
  noBreak.pop_back();
  struct Case {
    std::string name, dxf;
    std::vector<std::string> options;
    std::string err;  // the paths as PATH
  } cases[] = {
      {"MODERN.DXF",
       modern,
       {"--dxf", "r12"},
       "Error 10:\nIncorrect group\nin lines 19-20\ndxf2zrg: PATH is an AC1015 (R2000) drawing, "
       "which the R12 reader (--dxf r12) does not read; --dxf modern reads it\n"},
      {"NOBREAK.DXF",
       noBreak,
       {},
       "Error 7:\nUnexpected end of input file\ndxf2zrg: the last line of PATH (EOF) has no "
       "line break, which R12 reading refuses; --dxf modern reads it\n"},
      {"BYLAYER.DXF",
       EntitiesOnly({{0, "POINT"}, {8, "0"}, {62, "256"}, {10, "0"}, {20, "0"}}),
       {},
       "Error 12:\nIllegal layer color\nin line 10\ndxf2zrg: colour 256 (BYLAYER written out) is "
       "refused by R12 reading; --dxf modern reads it\n"},
      {"BINARY.DXF",
       std::string("AutoCAD Binary DXF\r\n\x1a\0\x00\x00", 24),
       {},
       "Error 7:\nUnexpected end of input file\ndxf2zrg: PATH is a binary DXF file; only text "
       "DXF files are read (save the drawing as text DXF)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir.File(c.name), c.dxf);
    std::vector<std::string> args = c.options;
    args.push_back(dir.File(c.name));
    args.push_back(dir.File("OUT.ZRG"));
    const ProcessResult r = Dxf2Zrg(args);
    EXPECT_EQ(r.status, 1);
    std::string expected = c.err;
    for (std::size_t at; (at = expected.find("PATH")) != std::string::npos;)
      expected.replace(at, 4, dir.File(c.name));
    EXPECT_EQ(r.err, expected);
  }
  // The modern reader reads what the hints promise.
  WriteFile(dir.File("NOBREAK.DXF"), noBreak);
  EXPECT_EQ(Dxf2Zrg({"--dxf", "modern", dir.File("NOBREAK.DXF"), dir.File("OUT.ZRG")}).status, 0);
}

TEST(Dxf2ZrgModern, ReportIsJsonAlsoWhenTheRunFails) {
  ScratchDir dir;
  WriteFile(dir.File("PLAN.DXF"), LeftOut());
  ProcessResult r =
      Dxf2Zrg({"-q", "--report", dir.File("r.json"), dir.File("PLAN.DXF"), dir.File("PLAN.ZRG")});
  ASSERT_EQ(r.status, 0) << r.err;
  nlohmann::json j = nlohmann::json::parse(ReadFile(dir.File("r.json")));
  EXPECT_EQ(j["status"], "converted");
  EXPECT_EQ(j["mode"], "modern");
  EXPECT_EQ(j["acadver"], "AC1021");
  EXPECT_EQ(j["encoding"], "UTF-8");
  EXPECT_EQ(j["records"], 2);
  EXPECT_EQ(j["entities"]["LINE"]["converted"], 1);
  EXPECT_EQ(j["entities"]["LINE"]["not_drawn"], 2);
  EXPECT_EQ(j["entities"]["LINE"]["skipped"]["fault"], 1);
  EXPECT_EQ(j["entities"]["MLINE"]["skipped"]["unsupported"], 2);
  EXPECT_EQ(j["not_drawn"]["paper space"], 1);
  EXPECT_EQ(j["not_drawn"]["frozen layers"], 1);
  EXPECT_EQ(j["replaced_characters"], 2);
  ASSERT_EQ(j["skipped_faults"].size(), 1u);
  EXPECT_EQ(j["skipped_faults"][0]["error"], 19);
  EXPECT_EQ(j["skipped_faults"][0]["entity"], "LINE");
  EXPECT_EQ(j["skipped_faults"][0]["lines"]["first"],
            j["skipped_faults"][0]["lines"]["last"].get<int>() - 9);

  // A failed run: its error, message and lines.
  WriteFile(dir.File("BAD.DXF"), EntitiesOnly({{0, "LINE"}, {8, "0"}, {10, "0"}}));
  r = Dxf2Zrg({"--report", dir.File("bad.json"), dir.File("BAD.DXF"), dir.File("BAD.ZRG")});
  EXPECT_EQ(r.status, 1);
  j = nlohmann::json::parse(ReadFile(dir.File("bad.json")));
  EXPECT_EQ(j["status"], "failed");
  EXPECT_EQ(j["error"], 19);
  EXPECT_EQ(j["message"], "Error 19:\nIncomplete entity definition\nin lines 5-10");
  EXPECT_EQ(j["lines"]["first"], 5);
  EXPECT_EQ(j["records"], nullptr);
  EXPECT_EQ(j["mode"], "r12");

  // A directory: one object per drawing, in the order they finish.
  ScratchDir out;
  r = Dxf2Zrg({"-q", "-j", "2", "--report", out.File("all.json"), dir.path(), out.path()});
  EXPECT_EQ(r.status, 1);
  j = nlohmann::json::parse(ReadFile(out.File("all.json")));
  ASSERT_TRUE(j.is_array());
  ASSERT_EQ(j.size(), 2u);
  std::map<std::string, std::string> statusOf;
  for (const auto& drawing : j)
    statusOf[drawing["source"].get<std::string>()] = drawing["status"].get<std::string>();
  EXPECT_EQ(statusOf[dir.File("BAD.DXF")], "failed");
  EXPECT_EQ(statusOf.size(), 2u);
  for (const auto& [source, status] : statusOf) {
    if (source != dir.File("BAD.DXF")) {
      EXPECT_EQ(status, "converted") << source;
    }
  }
}

TEST(Dxf2ZrgModern, UnitsAndReaderOptions) {
  ScratchDir dir;
  WriteFile(dir.File("P.DXF"), EntitiesOnly({{0, "POINT"}, {8, "0"}, {10, "1"}, {20, "0"}}));
  ASSERT_EQ(Dxf2Zrg({"--units", "mm", dir.File("P.DXF"), dir.File("P.ZRG")}).status, 0);
  EXPECT_DOUBLE_EQ(RecordsOf(ReadFile(dir.File("P.ZRG"))).at(0).Entries[0].X, 25.3995 / 25.4);
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"--units", "cubits"}, {"--dxf", "r14"}, {"--unmappable", "x"}}) {
    std::vector<std::string> args = bad;
    args.push_back(dir.File("P.DXF"));
    args.push_back(dir.File("P.ZRG"));
    const ProcessResult r = Dxf2Zrg(args);
    EXPECT_EQ(r.status, 2) << bad[0];
    EXPECT_EQ(r.err.rfind("dxf2zrg: ", 0), 0u) << r.err;
  }
  // --strict: the fault stops the run with its message.
  WriteFile(dir.File("PLAN.DXF"), LeftOut());
  const ProcessResult strict = Dxf2Zrg({"--strict", dir.File("PLAN.DXF"), dir.File("PLAN.ZRG")});
  EXPECT_EQ(strict.status, 1);
  EXPECT_EQ(strict.err.rfind("Error 19:\nIncomplete entity definition\n", 0), 0u) << strict.err;
}

}  // namespace
}  // namespace dz::test
