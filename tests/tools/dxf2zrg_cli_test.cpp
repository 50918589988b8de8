// The command-line converter as scripts call it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/process_support.h"
#include "support/test_support.h"

namespace dz::test {
namespace {

const std::string kLine = EntitiesOnly({{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}});
const std::string kBroken = EntitiesOnly({{0, "LINE"}, {8, "0"}, {10, "0"}});

ProcessResult Dxf2Zrg(const std::vector<std::string>& args, const std::string& cwd = "") {
  return RunProgram(DZ_DXF2ZRG, args, cwd, {"SOURCE_DATE_EPOCH=0"});
}

TEST(Dxf2ZrgCli, ConvertsOneFile) {
  ScratchDir dir;
  WriteFile(dir.File("PLAN.DXF"), kLine);
  ProcessResult r = Dxf2Zrg({dir.File("PLAN.DXF"), dir.File("PLAN.ZRG")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadFile(dir.File("PLAN.ZRG")).size(), 922u);
}

TEST(Dxf2ZrgCli, PlainTargetNameMeansTheCurrentDirectory) {
  ScratchDir dir;
  WriteFile(dir.File("PLAN.DXF"), kLine);
  ProcessResult r = Dxf2Zrg({"PLAN.DXF", "plan.zrg"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(FileExists(dir.File("plan.zrg")));
  EXPECT_EQ(std::string(ReadFile(dir.File("plan.zrg")).c_str() + 30), "plan");
}

TEST(Dxf2ZrgCli, FailureWritesExactlyTheMessages) {
  ScratchDir dir;
  WriteFile(dir.File("BAD.DXF"), kBroken);
  ProcessResult r = Dxf2Zrg({dir.File("BAD.DXF"), dir.File("BAD.ZRG")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error 19:\nIncomplete entity definition\nin lines 5-10\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(dir.List(), std::vector<std::string>{"BAD.DXF"});

  r = Dxf2Zrg({dir.File("MISSING.DXF"), dir.File("X.ZRG")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error 2:\nError opening file\n\"" + dir.File("MISSING.DXF") + "\"\n");
}

TEST(Dxf2ZrgCli, DirectoryMode) {
  ScratchDir in, out;
  WriteFile(in.File("a.dxf"), kLine);
  WriteFile(in.File("B.DXF"), kBroken);
  WriteFile(in.File("c.Dxf"), kLine);
  WriteFile(in.File("notes.txt"), "not a drawing");
  ::mkdir(in.File("sub.dxf").c_str(), 0755);  // a directory is no drawing

  ProcessResult r = Dxf2Zrg({in.path(), out.path()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(out.List(), (std::vector<std::string>{"a.ZRG", "c.ZRG"}));
  EXPECT_EQ(r.err, in.File("B.DXF") + "\nError 19:\nIncomplete entity definition\nin lines 5-10\n");
  EXPECT_NE(r.out.find("2 converted, 1 failed"), std::string::npos) << r.out;

  ScratchDir out2;
  r = Dxf2Zrg({"--stop-on-error", "-q", in.path(), out2.path()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(out2.List(), std::vector<std::string>{});  // "B.DXF" sorts before "a.dxf"
  EXPECT_EQ(r.out, "");

  ScratchDir good, out3;
  WriteFile(good.File("x.dxf"), kLine);
  r = Dxf2Zrg({"-q", good.path(), out3.path()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(out3.List(), std::vector<std::string>{"x.ZRG"});
}

TEST(Dxf2ZrgCli, UsageAndInformation) {
  ProcessResult r = Dxf2Zrg({});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  r = Dxf2Zrg({"a", "b", "c"});
  EXPECT_EQ(r.status, 2);
  r = Dxf2Zrg({"--bogus", "a", "b"});
  EXPECT_EQ(r.status, 2);
  r = Dxf2Zrg({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("SOURCE"), std::string::npos);
  r = Dxf2Zrg({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("dxf2zrg ", 0), 0u);
}

// The command-line converter in directory mode on a file system that tells
// upper and lower case apart.

// plan.DXF and plan.dxf both name the target plan.ZRG: the second must not
// silently replace what the first produced.
TEST(Dxf2ZrgCli, TwoDrawingsForOneTargetName) {
  ScratchDir in, out;
  const std::string line =
      EntitiesOnly({{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}});
  WriteFile(in.File("plan.DXF"), line);
  WriteFile(in.File("plan.dxf"), EntitiesOnly({}));

  ProcessResult r =
      RunProgram(DZ_DXF2ZRG, {"-q", in.path(), out.path()}, "", {"SOURCE_DATE_EPOCH=0"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(out.List(), std::vector<std::string>{"plan.ZRG"});
  EXPECT_EQ(ReadFile(out.File("plan.ZRG")).size(),
            922u);  // the LINE of plan.DXF, which sorts first
  EXPECT_EQ(r.err.rfind(in.File("plan.dxf") + "\n", 0), 0u) << r.err;
  EXPECT_NE(r.err.find(in.File("plan.DXF")), std::string::npos) << r.err;
}

}  // namespace
}  // namespace dz::test
