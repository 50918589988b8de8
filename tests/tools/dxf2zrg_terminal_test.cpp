// The command line as a user at a terminal sees it: what each run reports,
// the progress line of a batch that is always erased again, and option
// values that are refused in plain words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/process_support.h"
#include "support/test_support.h"

namespace dz::test {
namespace {

const std::string kLine =
    EntitiesOnly({{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}});
const std::string kBroken = EntitiesOnly({{0, "LINE"}, {8, "0"}, {10, "0"}});

// What a terminal shows after the output, line by line, and every text that
// was drawn and then taken back by a carriage return (the progress lines).
struct Screen {
  std::vector<std::string> lines;
  std::vector<std::string> erased;
};

Screen Replay(const std::string& out) {
  Screen s;
  std::string line;
  std::size_t column = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const char c = out[i];
    if (c == '\n') {
      s.lines.push_back(line);
      line.clear();
      column = 0;
    } else if (c == '\r') {
      if (!line.empty()) s.erased.push_back(line);
      column = 0;
    } else if (c == '\033' && out.compare(i, 3, "\033[K") == 0) {
      line.resize(column);
      i += 2;
    } else {
      if (column < line.size()) {
        line[column] = c;
      } else {
        line += c;
      }
      ++column;
    }
  }
  if (!line.empty()) s.lines.push_back(line + "<no line feed>");
  return s;
}

ProcessResult OnTerminal(const std::vector<std::string>& args, int columns = 80) {
  return RunOnTerminal(DZ_DXF2ZRG, args, columns, {"SOURCE_DATE_EPOCH=0"});
}

TEST(Dxf2ZrgTerminal, OneFileSaysWhatItWrote) {
  ScratchDir dir;
  WriteFile(dir.File("PLAN.DXF"), kLine);
  WriteFile(dir.File("BAD.DXF"), kBroken);
  const std::string plan = dir.File("PLAN.DXF"), bad = dir.File("BAD.DXF");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::vector<std::string> screen;
  };
  const Case cases[] = {
      {{plan, dir.File("PLAN.ZRG")}, 0, {plan + " -> " + dir.File("PLAN.ZRG")}},
      {{"-q", plan, dir.File("QUIET.ZRG")}, 0, {}},
      {{bad, dir.File("BAD.ZRG")},
       1,
       {"Error 19:", "Incomplete entity definition", "in lines 5-10"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const ProcessResult r = OnTerminal(c.args);
    EXPECT_EQ(r.status, c.status);
    const Screen s = Replay(r.out);
    EXPECT_EQ(s.lines, c.screen) << r.out;
    EXPECT_EQ(s.erased, std::vector<std::string>{}) << r.out;
  }
  EXPECT_TRUE(FileExists(dir.File("QUIET.ZRG")));
}

// Without a terminal nothing but the messages is written: scripts see what
// they always saw.
TEST(Dxf2ZrgTerminal, OneFileIsSilentIntoAPipe) {
  ScratchDir dir;
  WriteFile(dir.File("PLAN.DXF"), kLine);
  const ProcessResult r =
      RunProgram(DZ_DXF2ZRG, {dir.File("PLAN.DXF"), dir.File("PLAN.ZRG")}, "", {});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

// A batch on several workers: one progress line that fits the terminal,
// never left between the results, and gone at the end.
TEST(Dxf2ZrgTerminal, BatchProgressIsOneLineThatIsErased) {
  ScratchDir in, out;
  std::vector<std::string> expected;
  for (const char* name : {"A.DXF", "B.DXF", "C.DXF", "D.DXF", "E.DXF", "F.DXF"}) {
    const bool broken = name[0] == 'C';
    WriteFile(in.File(name), broken ? kBroken : kLine);
    if (broken) {
      for (const char* m : {"Error 19:", "Incomplete entity definition", "in lines 5-10"})
        expected.push_back(m);
      expected.insert(expected.end() - 3, in.File(name));
    } else {
      expected.push_back(in.File(name) + " -> " + out.File(std::string(name).substr(0, 2) + "ZRG"));
    }
  }
  expected.push_back("5 converted, 1 failed");

  const int columns = 50;
  const ProcessResult r = OnTerminal({"-j", "3", in.path(), out.path()}, columns);
  EXPECT_EQ(r.status, 1);
  const Screen s = Replay(r.out);
  EXPECT_EQ(s.lines, expected) << r.out;
  ASSERT_FALSE(s.erased.empty()) << "no progress line was drawn: " << r.out;
  for (const std::string& p : s.erased) {
    EXPECT_EQ(p.rfind("dxf2zrg: ", 0), 0u) << p;
    EXPECT_NE(p.find(" of 6 files, "), std::string::npos) << p;
    EXPECT_LT(p.size(), static_cast<std::size_t>(columns)) << p;
  }

  ScratchDir quiet;
  const ProcessResult q = OnTerminal({"-q", "-j", "3", in.path(), quiet.path()}, columns);
  EXPECT_EQ(q.status, 1);
  EXPECT_EQ(Replay(q.out).erased, std::vector<std::string>{}) << q.out;
}

TEST(Dxf2ZrgOptions, BadCountsAreRefusedInPlainWords) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"-j", "0"}, "dxf2zrg: -j must be at least 1\n"},
      {{"--jobs", "-2"}, "dxf2zrg: -j must be at least 1\n"},
      {{"-j", "two"}, "dxf2zrg: -j must be a whole number, not 'two'\n"},
      {{"-j", "1.5"}, "dxf2zrg: -j must be a whole number, not '1.5'\n"},
      {{"-j", "4294967296"}, "dxf2zrg: -j must be at most 4294967295\n"},
      {{"--max-records", "0"}, "dxf2zrg: --max-records must be at least 1\n"},
      {{"--max-records", "18446744073709551616"},
       "dxf2zrg: --max-records must be at most 18446744073709551615\n"},
  };
  ScratchDir dir;
  WriteFile(dir.File("IN.DXF"), kLine);
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back(dir.File("IN.DXF"));
    args.push_back(dir.File("OUT.ZRG"));
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const ProcessResult r = RunProgram(DZ_DXF2ZRG, args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(FileExists(dir.File("OUT.ZRG")));
  }
  // The largest values are taken.
  const ProcessResult r =
      RunProgram(DZ_DXF2ZRG, {"-q", "-j", "4294967295", "--max-records", "18446744073709551615",
                              dir.File("IN.DXF"), dir.File("OUT.ZRG")});
  EXPECT_EQ(r.status, 0) << r.err;
}

// The programs carry the project's one version.
TEST(Dxf2ZrgOptions, VersionIsTheProjectVersion) {
  EXPECT_EQ(RunProgram(DZ_DXF2ZRG, {"--version"}).out, std::string("dxf2zrg ") + DZ_VERSION + "\n");
#ifdef DZ_ZRG
  EXPECT_EQ(RunProgram(DZ_ZRG, {"--version"}).out, std::string("zrg ") + DZ_VERSION + "\n");
#endif
}

}  // namespace
}  // namespace dz::test
