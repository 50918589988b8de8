// What dxf_zrg is started with: --help and --version, a start directory or
// DXF files, and a second start handing its files to the running program.
#include "shell/command_line.h"

#include "resources/templates.h"
#include "shell/shell_texts.h"
#include "ui/shell_fixture.h"

namespace dz::test {
namespace {

TEST(ParseCommandLine, HelpAndVersionEndTheProgramAtOnceAndStrayOptionsAreUsageErrors) {
  struct Case {
    std::vector<std::string> argv;
    bool run;
    int code;
  };
  const Case cases[] = {
      {{"dxf_zrg"}, true, 0},
      {{"dxf_zrg", "/tmp", "a.dxf"}, true, 0},
      {{"dxf_zrg", "--help"}, false, 0},
      {{"dxf_zrg", "--version"}, false, 0},
      {{"dxf_zrg", "--bogus"}, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv.back());
    std::vector<char*> argv;
    for (const std::string& a : c.argv) argv.push_back(const_cast<char*>(a.c_str()));
    std::vector<std::string> args;
    int code = -1;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const bool run = ParseCommandLine(static_cast<int>(argv.size()), argv.data(), &args, &code);
    const std::string out = testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(run, c.run);
    if (!c.run) EXPECT_EQ(code, c.code);
    if (c.argv.back() == "--version") EXPECT_EQ(out, std::string("dxf_zrg ") + DZ_VERSION + "\n");
    if (c.run) EXPECT_EQ(args.size(), c.argv.size() - 1);
  }
}

class StartTest : public HeadlessShellTest {
 protected:
  ShellState shell;
};

TEST_F(StartTest, PathsGiveAStartDirectoryOrFilesToConvert) {
  MakeDir("Plans");
  Write("Plans/Floor plan.dxf", OneLineDxf());
  Write("Plans/b.dxf", OneLineDxf());
  struct Case {
    std::vector<std::string> args;
    const char* directory;
    std::vector<std::string> files;
    const char* error;  // nullptr: none
    int code = 0;       // the exit status with the error
  };
  const std::string plans = root_ + "/Plans";
  const Case cases[] = {
      {{}, "", {}, nullptr},
      {{plans}, "c:\\Plans\\", {}, nullptr},
      {{"c:\\plans"}, "c:\\plans", {}, nullptr},  // DOS form, as written
      {{plans + "/Floor plan.dxf", "c:\\plans\\B.DXF"},
       "c:\\Plans\\",
       {"c:\\Plans\\Floor plan.dxf", "c:\\Plans\\b.dxf"},
       nullptr},
      {{root_ + "/nothere.dxf"}, "", {}, "does not exist", 1},
      {{plans, plans + "/b.dxf"}, "", {}, "not both", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.front());
    ShellStart start;
    std::string error;
    int code = 0;
    const bool ok = StartFromPaths(c.args, &start, &error, &code);
    if (c.error) {
      EXPECT_FALSE(ok);
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      EXPECT_EQ(code, c.code);
      continue;
    }
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(start.directory, c.directory);
    EXPECT_EQ(start.files, c.files);
  }
}

TEST_F(StartTest, FilesGivenAreConvertedEachOnceItsTargetIsChosen) {
  Write("a.dxf", OneLineDxf());
  Write("b.dxf", OneLineDxf());
  std::vector<std::string> titles, proposals;
  for (int i = 0; i < 2; ++i) {
    Check([&] {
      titles.push_back(GetWindowTextString(Active()));
      proposals.push_back(DlgItemText(Active(), kIdName));
    });
    HeadlessKey(VK_RETURN);
  }
  std::string status;
  Check([&] { status = shell.StatusText; });
  HeadlessKey(VK_F4, kModAlt);
  RunShell(shell, ShellStart{"c:\\", {"c:\\a.dxf", "c:\\b.dxf"}}, SW_SHOWNORMAL);
  EXPECT_EQ(titles, (std::vector<std::string>(2, UiMessages[kMsgTargetFileTitle])));
  EXPECT_EQ(proposals, (std::vector<std::string>{"a.ZRG", "b.ZRG"}));
  EXPECT_EQ(status, UiMessages[kMsgComplete]);
  EXPECT_EQ(Names(""), (std::vector<std::string>{"a.ZRG", "a.dxf", "b.ZRG", "b.dxf"}));
}

TEST_F(StartTest, ALaterStartsFilesWaitForTheCommandInProgress) {
  Write("a.dxf", OneLineDxf());
  std::string titleWhileAbout, titleAfter;
  HeadlessKey(static_cast<VirtualKey>('F'), kModAlt);
  HeadlessKey(static_cast<VirtualKey>('A'));  // About is open
  HeadlessOpenRequest({root_ + "/a.dxf", root_ + "/nothere.dxf"});
  Check([&] { titleWhileAbout = GetWindowTextString(Active()); });
  HeadlessKey(VK_ESCAPE);
  Check([&] { titleAfter = GetWindowTextString(Active()); });
  HeadlessKey(VK_RETURN);
  HeadlessKey(VK_F4, kModAlt);
  RunShell(shell, "c:\\", SW_SHOWNORMAL);
  EXPECT_NE(titleWhileAbout.find("Version 1.30"), std::string::npos) << "About stayed open";
  EXPECT_EQ(titleAfter, UiMessages[kMsgTargetFileTitle]);
  EXPECT_EQ(Names(""), (std::vector<std::string>{"a.ZRG", "a.dxf"}));
}

TEST_F(StartTest, ASecondStartHandsItsFilesToTheRunningProgramAndEnds) {
  Write("a.dxf", OneLineDxf());
  HeadlessSetOtherInstance(true);
  EXPECT_EQ(RunShell(shell, ShellStart{"c:\\", {"c:\\a.dxf"}}, SW_SHOWNORMAL), 0);
  EXPECT_TRUE(shell.RaisedOtherInstance);
  EXPECT_EQ(HeadlessActivatedWith(), std::vector<std::string>{root_ + "/a.dxf"});
  EXPECT_TRUE(TopLevelWindows().empty());
}

}  // namespace
}  // namespace dz::test
