// The zrg inspector as a program: exit codes, messages, the text dump of a
// converted drawing and the JSON dump.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "support/test_support.h"
#include "support/zrg_support.h"
#include "zrg/bytes.h"

namespace dz::test {
namespace {

struct ToolRun {
  int status = -1;
  std::string out, err;
};

// Runs the inspector with the given arguments (shell words) in dir.
ToolRun RunZrgTool(const ScratchDir& dir, const std::string& args) {
  const std::string command =
      "cd '" + dir.path() + "' && '" DZ_ZRG "' " + args + " >stdout.txt 2>stderr.txt";
  const int raw = std::system(command.c_str());
  ToolRun run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  run.out = ReadFile(dir.File("stdout.txt"));
  run.err = ReadFile(dir.File("stderr.txt"));
  std::remove(dir.File("stdout.txt").c_str());
  std::remove(dir.File("stderr.txt").c_str());
  return run;
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
  WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

// A drawing of one LINE from (1, 2) to (3, 4), converted at a fixed time.
std::string ConvertedLine() {
  ::setenv("SOURCE_DATE_EPOCH", "757501500", 1);  // Sunday, 2 January 1994, 9.05 UTC
  const RunResult r =
      Convert(EntitiesOnly({{0, "LINE"}, {8, "0"}, {10, "1"}, {20, "2"}, {11, "3"}, {21, "4"}}));
  ::unsetenv("SOURCE_DATE_EPOCH");
  EXPECT_TRUE(r.ok);
  return r.zrg;
}

TEST(ZrgTool, ExitCodesAndMessages) {
  ScratchDir dir;
  WriteFile(dir.File("valid.zrg"), ConvertedLine());
  Bytes bad = AsBytes(ConvertedLine());
  PutU32(&bad[24], 900);
  bad[796 + 90 + 18 + 1] = 0;  // the last entry loses its flag
  WriteBytes(dir.File("bad.zrg"), bad);
  WriteFile(dir.File("short.zrg"), ConvertedLine().substr(0, 100));
  WriteFile(dir.File("plan.dxf"), "  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n  0\nEOF\n");
  ::mkfifo(dir.File("pipe.zrg").c_str(), 0644);
  // One byte more than FileLength can count, as a sparse file.
  WriteFile(dir.File("huge.zrg"), "");
  ASSERT_EQ(::truncate(dir.File("huge.zrg").c_str(), 0x100000000LL), 0);
  WriteFile(dir.File("empty.zrg"), "");
  ::mkdir(dir.File("folder.zrg").c_str(), 0755);

  struct Case {
    const char* args;
    int status;
    const char* out;  // expected part of standard output ("" for nothing)
    const char* err;  // expected part of standard error ("" for nothing)
  };
  const Case cases[] = {
      {"", 2, "", "try 'zrg --help'"},
      {"frobnicate valid.zrg", 2, "", "try 'zrg --help'"},
      {"check", 2, "", "FILE is required"},

      {"dump --yaml valid.zrg", 2, "", "try 'zrg --help'"},
      {"check missing.zrg", 2, "", "zrg: cannot open \"missing.zrg\": No such file or directory"},
      {"dump missing.zrg", 2, "", "zrg: cannot open \"missing.zrg\""},
      {"check folder.zrg", 2, "", "zrg: cannot read \"folder.zrg\": Is a directory"},
      // Not opened for reading: a FIFO would wait for a writer, a device
      // such as /dev/zero would never end.
      {"check pipe.zrg", 2, "", "zrg: cannot read \"pipe.zrg\": not a regular file"},
      {"dump --json /dev/zero", 2, "", "zrg: cannot read \"/dev/zero\": not a regular file"},
      {"check plan.dxf", 1, "plan.dxf: not a ZRG file\n", ""},
      {"check huge.zrg", 2, "",
       "zrg: cannot read \"huge.zrg\": 4294967296 bytes, more than a ZRG file can hold (4 GiB)"},
      // Several files: each one's result, the worst status.
      {"check valid.zrg plan.dxf valid.zrg", 1,
       "valid.zrg: valid, 922 bytes, 1 record\nplan.dxf: not a ZRG file\n"
       "valid.zrg: valid, 922 bytes, 1 record\n",
       ""},
      {"check valid.zrg missing.zrg bad.zrg", 2, "bad.zrg: 2 violations\n",
       "zrg: cannot open \"missing.zrg\""},
      {"check valid.zrg", 0, "valid.zrg: valid, 922 bytes, 1 record\n", ""},
      {"check bad.zrg", 1,
       "bad.zrg: header at offset 24: FileLength is 900 but the file has 922 bytes\n"
       "bad.zrg: record 0 at offset 905: entry 1 (the last): EntryFlags 0x00, must be 0x80\n"
       "bad.zrg: 2 violations\n",
       ""},
      {"check short.zrg", 1,
       "short.zrg: header at offset 100: truncated header: the file has 100 bytes, a ZRG header "
       "has 796\n",
       ""},
      {"check empty.zrg", 1, "the file has 0 bytes", ""},
      {"dump short.zrg", 1, "ZRG file, 100 bytes, 0 records\n",
       "zrg: short.zrg: header at offset 100: truncated header"},
      {"dump --json short.zrg", 1, "\"header\": null", "truncated header"},
      {"stats short.zrg", 1, "", "zrg: short.zrg: header at offset 100: truncated header"},
      {"stats plan.dxf", 1, "", "zrg: plan.dxf: not a ZRG file\n"},
      {"dump valid.zrg", 0, "record 0 at offset 796: line (kind 1)", ""},
      {"--help", 0, "dump", ""},
      {"--version", 0, "zrg 1.0.0", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun run = RunZrgTool(dir, c.args);
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    if (*c.out) {
      EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
    }
    if (*c.err) {
      EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    } else {
      EXPECT_EQ(run.err, "");
    }
    // A usage error is one short hint, not the whole help text.
    if (std::string(c.err).find("--help") != std::string::npos) {
      EXPECT_EQ(run.out, "");
    }
  }
}

TEST(ZrgTool, DumpsEveryFieldOfAConvertedLine) {
  ScratchDir dir;
  WriteFile(dir.File("line.zrg"), ConvertedLine());
  const ToolRun run = RunZrgTool(dir, "dump line.zrg");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "ZRG file, 922 bytes, 1 record\n"
            "header\n"
            "  Magic         \"Marbelundique ZRG 1.00\"\n"
            "  FileLength    922\n"
            "  HeaderSize    796\n"
            "  DrawingName   \"OUT\"\n"
            "  TextField2    \"\"\n"
            "  CreatorText   \"Marbelundique\u00ae DXF-Converter\"\n"
            "  TextField4    \"\"\n"
            "  TextField5    \"\"\n"
            "  DateText1     \"Sunday, 2. January 1994, 9.05 Uhr\"\n"
            "  DateText2     \"Sunday, 2. January 1994, 9.05 Uhr\"\n"
            "  ProgramText   \"Marbelundique\u00ae DXF-Converter\"\n"
            "  HeaderWord    0\n"
            "  HeaderValue1  1 [1]\n"
            "  HeaderValue2  0 [0]\n"
            "  HeaderValue3  0 [0]\n"
            "  ObjectCount   0\n"
            "  HeaderBox     0 [0], 0 [0], 0 [0], 0 [0]\n"
            "record 0 at offset 796: line (kind 1), RecordLength 126, 2 entries\n"
            "  HeaderLength 90  LayerIndex 0  ObjectNumber 0\n"
            "  Color 0x000000 (R 0, G 0, B 0)\n"
            "  OutlineMode 1  FillMode 0  RecordReserved3 0  LineType 0  LineWidth 25\n"
            "  RecordBox 0 [0], 0 [0], 0 [0], 0 [0]\n"
            "  entry 0 point  25.3995 [25.3995], 50.799 [50.798999999999999]\n"
            "  entry 1 point last  76.1985 [76.198499999999996], 101.598 [101.598]\n");
}

TEST(ZrgTool, DumpShowsTextsAndOddBytes) {
  ZrgBuilder b;
  // "Größe" in the Windows code page, then a piece with a byte the code
  // page has no character for, a control character and a quote.
  b.Add(60, 1,
        {P(0, 0), Q(1, 0), Q(0, 1),
         T("Gr\xF6\xDF"
           "e 10\xB0 \x80"),
         T("\x81\x01\"\\")});
  Bytes bytes = b.Finish();
  bytes[796 + 60] = 99;  // an unknown kind is shown, not refused
  ScratchDir dir;
  WriteBytes(dir.File("text.zrg"), bytes);

  const ToolRun text = RunZrgTool(dir, "dump text.zrg");
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_NE(
      text.out.find("record 0 at offset 796: unknown (kind 99), RecordLength 180, 5 entries\n"),
      std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("  entry 3 text \"Gr\u00f6\u00dfe 10\u00b0 \u20ac\"\n"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("  entry 4 text last \"\\x81\\x01\\\"\\\\\"\n"), std::string::npos)
      << text.out;

  const ToolRun json = RunZrgTool(dir, "dump --json text.zrg");
  EXPECT_EQ(json.status, 0) << json.err;
  const nlohmann::json doc = nlohmann::json::parse(json.out);
  const nlohmann::json& entries = doc["records"][0]["entries"];
  EXPECT_EQ(entries[3]["text"], "Gr\u00f6\u00dfe 10\u00b0 \u20ac");
  EXPECT_EQ(entries[4]["text"], "\u0081\x01\"\\");
  EXPECT_EQ(entries[4]["bytes"],
            "810122"
            "5c000000000000000000000000");
  EXPECT_EQ(doc["records"][0]["ObjectNumber"], 1);
}

TEST(ZrgTool, JsonDumpGivesBackEveryValue) {
  const std::string zrg = ConvertedLine();
  ScratchDir dir;
  WriteFile(dir.File("line.zrg"), zrg);
  const ToolRun run = RunZrgTool(dir, "dump --json line.zrg");
  EXPECT_EQ(run.status, 0) << run.err;
  const nlohmann::json doc = nlohmann::json::parse(run.out);
  EXPECT_EQ(doc["size"], 922);
  EXPECT_EQ(doc["header"]["FileLength"], 922);
  EXPECT_EQ(doc["header"]["HeaderSize"], 796);
  EXPECT_EQ(doc["header"]["DrawingName"], "OUT");
  EXPECT_EQ(doc["header"]["CreatorText"], "Marbelundique\u00ae DXF-Converter");
  EXPECT_EQ(doc["header"]["DateText1"], "Sunday, 2. January 1994, 9.05 Uhr");
  EXPECT_EQ(doc["header"]["HeaderValue1"], 1.0);
  EXPECT_TRUE(doc["problems"].empty());
  ASSERT_EQ(doc["records"].size(), 1u);
  const nlohmann::json& record = doc["records"][0];
  EXPECT_EQ(record["offset"], 796);
  EXPECT_EQ(record["ObjectKind"], 1);
  EXPECT_EQ(record["kind"], "line");
  EXPECT_EQ(record["RecordLength"], 126);
  EXPECT_EQ(record["LineWidth"], 25);
  ASSERT_EQ(record["entries"].size(), 2u);
  // Every coordinate comes back bit for bit.
  for (std::size_t i = 0; i < 2; ++i) {
    const nlohmann::json& e = record["entries"][i];
    EXPECT_EQ(e["kind"], "point");
    EXPECT_EQ(e["EntryFlags"], i == 1 ? 0x80 : 0);
    EXPECT_EQ(e["x"].get<double>(), F64At(zrg, 796 + 90 + 18 * i + 2));
    EXPECT_EQ(e["y"].get<double>(), F64At(zrg, 796 + 90 + 18 * i + 10));
  }
}

}  // namespace
}  // namespace dz::test

namespace dz::test {
namespace {

// NaN and the infinities stay apart in JSON, as strings.
TEST(ZrgTool, JsonDumpKeepsNumbersThatAreNotFinite) {
  ZrgBuilder b;
  b.Add(1, 0, {P(std::nan(""), 1.5), P(INFINITY, -INFINITY)});
  ScratchDir dir;
  WriteBytes(dir.File("odd.zrg"), b.Finish());
  const ToolRun run = RunZrgTool(dir, "dump --json odd.zrg");
  EXPECT_EQ(run.status, 0) << run.err;
  const nlohmann::json doc = nlohmann::json::parse(run.out);
  const nlohmann::json& e = doc["records"][0]["entries"];
  EXPECT_EQ(e[0]["x"], "NaN");
  EXPECT_EQ(e[0]["y"], 1.5);
  EXPECT_EQ(e[1]["x"], "Infinity");
  EXPECT_EQ(e[1]["y"], "-Infinity");
  EXPECT_EQ(doc["problemCount"], 0);
}

// A record longer than any kind allows is read in bounded memory: counted
// whole, its first entries kept, the rest passed over.
TEST(ZrgTool, LongRecordIsCountedNotHeld) {
  ZrgBuilder b;
  std::vector<EntryValues> entries(5000, P(1, 2));
  b.Add(1, 0, entries);
  b.Add(1, 0, {P(0, 0), P(3, 4)});
  ScratchDir dir;
  WriteBytes(dir.File("long.zrg"), b.Finish());
  const ToolRun text = RunZrgTool(dir, "dump long.zrg");
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("ZRG file, 91012 bytes, 2 records\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("RecordLength 90090, 5000 entries\n"), std::string::npos);
  EXPECT_NE(text.out.find("  entries 2000 to 4999 not shown\nrecord 1 at offset 90886"),
            std::string::npos);
  const ToolRun check = RunZrgTool(dir, "check long.zrg");
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.out.find("kind 1 (line) holds 2 points; this record has 5000 entries"),
            std::string::npos)
      << check.out;
  const ToolRun json = RunZrgTool(dir, "dump --json long.zrg");
  const nlohmann::json doc = nlohmann::json::parse(json.out);
  EXPECT_EQ(doc["records"][0]["entryCount"], 5000);
  EXPECT_EQ(doc["records"][0]["entries"].size(), 2000u);
  EXPECT_EQ(doc["records"][1]["entries"][1]["y"], 4.0);
}

TEST(ZrgTool, StatsOfAConvertedDrawing) {
  ::setenv("SOURCE_DATE_EPOCH", "757501500", 1);
  const RunResult r =
      Convert(Dxf({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"},   {2, "LAYER"},    {70, "1"},
                   {0, "LAYER"},   {2, "WALLS"},  {70, "0"},      {62, "1"},       {6, "DASHED"},
                   {0, "ENDTAB"},  {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"},
                   {8, "WALLS"},   {10, "1"},     {20, "2"},      {11, "3"},       {21, "4"},
                   {0, "CIRCLE"},  {8, "0"},      {10, "0"},      {20, "0"},       {40, "1"},
                   {0, "ENDSEC"},  {0, "EOF"}}),
              {.targetName = "PLAN.ZRG"});
  ::unsetenv("SOURCE_DATE_EPOCH");
  ASSERT_TRUE(r.ok) << (r.messages.empty() ? "" : r.messages[0]);
  ScratchDir dir;
  WriteFile(dir.File("plan.zrg"), r.zrg);
  const ToolRun text = RunZrgTool(dir, "stats plan.zrg");
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out,
            "plan.zrg: drawing \"PLAN\", 1066 bytes, 2 records\n"
            "  created by  \"Marbelundique\u00ae DXF-Converter\"\n"
            "  date        \"Sunday, 2. January 1994, 9.05 Uhr\"\n"
            "  objects     0 (numbered records from inserted blocks)\n"
            "  by kind     line 1; ellipse 1;\n"
            "  by layer    0: 1; 1: 1;\n"
            "  extent      x -25.3995 to 76.1985, y -25.3995 to 101.598 mm (101.598 x 126.998 "
            "mm)\n"
            "              x -1 to 3, y -1 to 4 drawing units (25.3995 mm each)\n"
            "  problems    none\n");
  const ToolRun json = RunZrgTool(dir, "stats --json plan.zrg");
  EXPECT_EQ(json.status, 0) << json.err;
  const nlohmann::json doc = nlohmann::json::parse(json.out);
  EXPECT_EQ(doc["records"], 2);
  EXPECT_EQ(doc["byKind"]["ellipse (20)"], 1);
  EXPECT_EQ(doc["byLayer"]["1"], 1);
  EXPECT_DOUBLE_EQ(doc["extent"]["drawingUnits"]["maxY"].get<double>(), 4.0);
  EXPECT_EQ(doc["DrawingName"], "PLAN");
  EXPECT_EQ(doc["violations"], 0);

  Bytes bad = AsBytes(r.zrg);
  bad[796 + 1] = 1;                          // RecordReserved: a deviation, drawable
  PutF64(&bad[796 + 90 + 2], std::nan(""));  // a fault
  WriteBytes(dir.File("bad.zrg"), bad);
  const ToolRun problems = RunZrgTool(dir, "stats bad.zrg");
  EXPECT_EQ(problems.status, 1);
  EXPECT_NE(problems.out.find("  problems    2 violations (1 that keep it from being drawn)\n"
                              "    record 0 at offset 796: RecordReserved"),
            std::string::npos)
      << problems.out;
}

TEST(ZrgTool, RenderExitCodesAndMessages) {
  ScratchDir dir;
  WriteFile(dir.File("valid.zrg"), ConvertedLine());
  Bytes nan = AsBytes(ConvertedLine());
  PutF64(&nan[796 + 90 + 2], std::nan(""));
  WriteBytes(dir.File("nan.zrg"), nan);
  WriteFile(dir.File("plan.dxf"), "  0\nEOF\n");
  struct Case {
    const char* args;
    int status;
    const char* err;      // expected part of standard error ("" for nothing)
    const char* written;  // the picture that must exist ("" for none)
  };
  const Case cases[] = {
      {"render valid.zrg -o a.png", 0, "", "a.png"},
      {"render valid.zrg -o b.SVG --width 300 --background transparent", 0, "", "b.SVG"},
      {"render valid.zrg -o c.pdf --background black --layers 0,2", 0, "", "c.pdf"},
      {"render valid.zrg -o d.gif", 2, "the picture's name must end in .png, .svg or .pdf", ""},
      {"render valid.zrg", 2, "--output is required", ""},
      {"render valid.zrg -o e.png --width 0", 2, "try 'zrg --help'", ""},
      {"render valid.zrg -o e.png --background grey", 2, "try 'zrg --help'", ""},
      {"render valid.zrg -o e.png --layers one", 2, "try 'zrg --help'", ""},
      {"render missing.zrg -o e.png", 1, "cannot open \"missing.zrg\"", ""},
      {"render plan.dxf -o e.png", 1, "zrg: plan.dxf: not a ZRG file\n", ""},
      {"render nan.zrg -o e.png", 1,
       "zrg: nan.zrg: record 0 at offset 888: entry 0: the point (nan, 50.799) is not a finite "
       "number pair\nzrg: nan.zrg: cannot be drawn, 1 violation\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun run = RunZrgTool(dir, c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (*c.err) {
      EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    } else {
      EXPECT_EQ(run.err, "");
    }
    EXPECT_EQ(run.out, "");
    if (*c.written) {
      EXPECT_GT(ReadFile(dir.File(c.written)).size(), 100u);
    }
    EXPECT_FALSE(FileExists(dir.File("e.png")));
  }
}

}  // namespace
}  // namespace dz::test
