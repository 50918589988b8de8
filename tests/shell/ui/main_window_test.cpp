// The program as a whole: start-up, both conversion commands with their
// status texts, the continue question, About and Exit.
#include "shell/main_window.h"

#include "resources/templates.h"
#include "shell/shell_texts.h"
#include "ui/shell_fixture.h"

namespace dz::test {
namespace {

class DesktopProgramTest : public HeadlessShellTest {
 protected:
  int Run(const char* commandLine = "c:\\") { return RunShell(shell, commandLine, SW_SHOWNORMAL); }
  // Records the text of the alert box now open and presses a key in it.
  void Answer(std::vector<std::string>& texts, VirtualKey key) {
    Check([&texts] { texts.push_back(DlgItemText(GetActiveWindow(), kIdAlertText)); });
    HeadlessKey(key);
  }
  ShellState shell;
};

TEST(StartDirectoryFor, AppendsABackslashOrTakesTheRootOfC) {
  EXPECT_EQ(StartDirectoryFor(""), "c:\\");
  EXPECT_EQ(StartDirectoryFor("D:\\DXF"), "D:\\DXF\\");
  EXPECT_EQ(StartDirectoryFor("d:\\dxf\\"), "d:\\dxf\\");
}

TEST_F(DesktopProgramTest, ConvertsOneFileThroughBothDialogs) {
  Write("plan.dxf", OneLineDxf());
  std::string sourceTitle, targetTitle, proposed, whileSource, whileTarget;
  HeadlessKey(VK_F2);
  Check([&] {
    sourceTitle = GetWindowTextString(Active());
    whileSource = shell.StatusText;
  });
  HeadlessType("plan");
  HeadlessKey(VK_RETURN);
  Check([&] {
    targetTitle = GetWindowTextString(Active());
    proposed = DlgItemText(Active(), kIdName);
    whileTarget = shell.StatusText;
  });
  HeadlessKey(VK_RETURN);
  std::string after;
  int32_t counterAfter = 0;
  Check([&] {
    after = shell.StatusText;
    counterAfter = shell.LineCount;
  });
  HeadlessKey(VK_F4, kModAlt);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(sourceTitle, "Select source file - DXF");
  EXPECT_EQ(whileSource, "Select the DXF file to be converted.");
  EXPECT_EQ(targetTitle, "Select target file - ZRG");
  EXPECT_EQ(whileTarget, "Select the ZRG file to created.");
  EXPECT_EQ(proposed, "plan.ZRG");
  EXPECT_EQ(after, "Conversion complete.");
  EXPECT_EQ(counterAfter, -1);
  ASSERT_TRUE(Exists("plan.ZRG"));
  const std::string zrg = Read("plan.ZRG");
  EXPECT_EQ(zrg.size(), 922u);  // the header and one line record
}

TEST_F(DesktopProgramTest, ALongNameWithBlanksIsListedProposedAndWrittenAsTheCommandLineWould) {
  Write("Floor plan v2.dxf", OneLineDxf());
  std::vector<std::string> listed;
  std::string proposed, during;
  HeadlessKey(VK_F2);
  Check([&] {
    listed = ListBoxItems(Active(), kIdFileList);
    HeadlessClickListItem(kIdFileList, 0);
    HeadlessKey(VK_RETURN);
    Check([&] { proposed = DlgItemText(Active(), kIdName); });
    HeadlessKey(VK_RETURN);
    Check([&] { during = shell.StatusText; });
    HeadlessKey(VK_F4, kModAlt);
  });
  Run();
  EXPECT_EQ(listed, std::vector<std::string>{"Floor plan v2.dxf"});
  EXPECT_EQ(proposed, "Floor plan v2.ZRG");
  EXPECT_EQ(Names(""), (std::vector<std::string>{"Floor plan v2.ZRG", "Floor plan v2.dxf"}));
  // The drawing's name in the header is the command line's: the target's
  // name up to its first period.
  const std::string zrg = Read("Floor plan v2.ZRG");
  ASSERT_GT(zrg.size(), 60u);
  EXPECT_EQ(std::string(zrg.c_str() + 30), "Floor plan v2");
}

TEST_F(DesktopProgramTest, CancellingADialogRestoresTheIdleText) {
  std::string afterSource, afterTarget;
  Write("plan.dxf", OneLineDxf());
  HeadlessKey(VK_F2);
  HeadlessKey(VK_ESCAPE);
  Check([&] { afterSource = shell.StatusText; });
  HeadlessKey(VK_F2);
  HeadlessType("plan");
  HeadlessKey(VK_RETURN);
  HeadlessKey(VK_ESCAPE);
  Check([&] { afterTarget = shell.StatusText; });
  Run();
  EXPECT_EQ(afterSource, UiMessages[kMsgIdle]);
  EXPECT_EQ(afterTarget, UiMessages[kMsgIdle]);
  EXPECT_FALSE(Exists("plan.ZRG"));
}

TEST_F(DesktopProgramTest, AFailedFileShowsItsErrorAndStillEndsComplete) {
  Write("bad.dxf", "junk\nvalue\n");
  std::vector<std::string> boxes;
  std::string after;
  HeadlessKey(VK_F2);
  HeadlessType("bad");
  HeadlessKey(VK_RETURN);
  HeadlessKey(VK_RETURN);
  std::string during;
  int32_t counterDuring = -1;
  Check([&] {
    during = shell.StatusText;
    counterDuring = shell.LineCount;
  });
  Answer(boxes, VK_RETURN);
  Check([&] { after = shell.StatusText; });
  Run();
  EXPECT_EQ(during, "Converting \"c:\\bad.DXF\" to \"c:\\bad.ZRG\"...");
  EXPECT_GE(counterDuring, 0);
  EXPECT_EQ(boxes, std::vector<std::string>{"Error 9:\nSyntax error in line\n1 of input file"});
  EXPECT_EQ(after, "Conversion complete.");
  EXPECT_FALSE(Exists("bad.ZRG"));
  EXPECT_GE(HeadlessBeepCount(), 2);  // the error's beep and the command's
}

TEST_F(DesktopProgramTest, AnErrorInsideABlockNamesTheBlockFirst) {
  // Line 3 of the block's entity list holds a coordinate that is no number.
  Write("blk.dxf",
        "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  8\n0\n  2\nDOOR\n 70\n0\n 10\n0\n 20\n0\n"
        "  0\nLINE\n  8\n0\n 10\nx\n  0\nENDBLK\n  0\nENDSEC\n"
        "  0\nSECTION\n  2\nENTITIES\n  0\nINSERT\n  8\n0\n  2\nDOOR\n 10\n0\n 20\n0\n"
        "  0\nENDSEC\n  0\nEOF\n");
  std::vector<std::string> boxes;
  HeadlessKey(VK_F2);
  HeadlessType("blk");
  HeadlessKey(VK_RETURN);
  HeadlessKey(VK_RETURN);
  Answer(boxes, VK_RETURN);
  Answer(boxes, VK_RETURN);
  Run();
  EXPECT_EQ(boxes, (std::vector<std::string>{"Error in entities of block\n'DOOR'",
                                             "Error 5:\nNot a double value\nin line 6"}));
  EXPECT_FALSE(Exists("blk.ZRG"));
}

TEST_F(DesktopProgramTest, DirectoryConversionGoesOnAfterYes) {
  MakeDir("in");
  MakeDir("out");
  Write("in/a.dxf", "junk\nvalue\n");
  Write("in/b.dxf", "junk\nvalue\n");
  Write("in/good.dxf", OneLineDxf());
  std::vector<std::string> boxes;
  std::string after;
  // Steps queued from a step run after those already queued, so the rest of
  // the session is queued from inside, once the list has been read.
  auto chooseDirectory = [this](const char* entry, std::function<void()> next) {
    Check([this, entry, next] {
      const auto dirs = ListBoxItems(Active(), kIdDirList);
      for (std::size_t i = 0; i < dirs.size(); ++i)
        if (dirs[i] == entry) HeadlessClickListItem(kIdDirList, static_cast<int>(i));
      HeadlessKey(VK_RETURN);
      next();
    });
  };
  HeadlessKey(VK_F3);
  chooseDirectory("[in]", [&] {
    chooseDirectory("[out]", [&] {
      for (int file = 0; file < 2; ++file) {
        Answer(boxes, VK_RETURN);  // the error
        Answer(boxes, VK_RETURN);  // "&Yes"
      }
      Check([&] { after = shell.StatusText; });
    });
  });
  Run();
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[1], UiMessages[kMsgContinue]);
  EXPECT_EQ(boxes[3], UiMessages[kMsgContinue]);
  // Named as the command line names them: the Linux name, ending in ZRG.
  EXPECT_EQ(Names("out"), std::vector<std::string>{"good.ZRG"});
  EXPECT_EQ(after, "Conversion complete.");
}

TEST_F(DesktopProgramTest, ASecondDrawingOfTheSameTargetAsksBeforeReplacingTheFirstsResult) {
  MakeDir("in");
  Write("in/PLAN.DXF", OneLineDxf());
  Write("in/PLAN.dxf", LongDxf(3, 0));  // a different drawing, of the same target
  Write("in/plan.dxf", OneLineDxf());   // plan.ZRG is another file
  struct Case {
    VirtualKey answer;
    std::size_t size;  // of the ZRG file: the first drawing's, or the second's
  };
  for (const Case& c : {Case{VK_ESCAPE, 922}, Case{VK_RETURN, 796 + 3 * 126 + 10 * 0}}) {
    SCOPED_TRACE(c.answer);
    RestartPlatform();
    shell.~ShellState();
    new (&shell) ShellState;
    std::vector<std::string> boxes;
    HeadlessKey(VK_F3);
    HeadlessKey(VK_RETURN);
    HeadlessKey(VK_RETURN);
    Answer(boxes, c.answer);  // Escape: "&Cancel"; Enter: "&Continue"
    HeadlessKey(VK_F4, kModAlt);
    Run("c:\\in");
    EXPECT_EQ(boxes, std::vector<std::string>{"The file\n\"PLAN.ZRG\"\nalready exists."});
    EXPECT_EQ(std::filesystem::file_size(Native("in/PLAN.ZRG")), c.size);
    EXPECT_EQ(std::filesystem::file_size(Native("in/plan.ZRG")), 922u);
    std::filesystem::remove(Native("in/plan.ZRG"));
    std::filesystem::remove(Native("in/PLAN.ZRG"));
  }
}

TEST_F(DesktopProgramTest, DirectoryConversionStopsAtNo) {
  MakeDir("in");
  Write("in/a.dxf", "junk\nvalue\n");
  Write("in/b.dxf", "junk\nvalue\n");
  std::vector<std::string> boxes;
  HeadlessKey(VK_F3);
  HeadlessKey(VK_RETURN);  // source: c:\ and then c:\in via the start directory
  HeadlessKey(VK_RETURN);
  Answer(boxes, VK_RETURN);
  Answer(boxes, static_cast<VirtualKey>('N'));
  std::string after;
  Check([&] { after = shell.StatusText; });
  Run("c:\\in");
  EXPECT_EQ(boxes.size(), 2u);  // one error, one question, and nothing of the second file
  EXPECT_EQ(after, "Conversion complete.");
}

TEST_F(DesktopProgramTest, AboutShowsTheVersionTitleWithRoomForItAndCentred) {
  std::string title;
  Rect box{}, ok{};
  HeadlessKey(static_cast<VirtualKey>('F'), kModAlt);
  HeadlessKey(static_cast<VirtualKey>('A'));
  Check([&] {
    title = GetWindowTextString(Active());
    GetWindowRect(Active(), &box);
    ok = ControlScreenRect(Active(), IDOK);
  });
  HeadlessKey(VK_ESCAPE);
  Run();
  EXPECT_EQ(title, "Marbelundique\xAE DXF-->ZRG \xB7 Version 1.30");
  // 160 dialog units are too narrow for the title beside a window
  // manager's buttons: the box is wider, still centred on the screen, and
  // its OK button still in its middle.
  const Size base = GetDialogBaseUnits();
  EXPECT_GT(box.right - box.left, 160 * base.cx / 4);
  EXPECT_LE(std::abs((box.left + box.right) - kHeadlessScreenWidth), 1);
  EXPECT_LE(std::abs((ok.left + ok.right) - (box.left + box.right)), 2);
}

TEST_F(DesktopProgramTest, ASecondInstanceEndsAtOnce) {
  HeadlessSetOtherInstance(true);
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(TopLevelWindows().empty());
}

TEST_F(DesktopProgramTest, AnIdleWindowShowsNothingNewAndTheCounterOnlyItsOwnArea) {
  HeadlessPresented idleStart, idleEnd, counted;
  Check([&] { idleStart = HeadlessPresentedSoFar(); });
  for (int i = 0; i < 10; ++i) HeadlessTick(kTimerPeriodMs);
  Check([&] {
    idleEnd = HeadlessPresentedSoFar();
    shell.LineCount = 1234;
    ShowLineCount(shell, shell.MainWindow);
    counted = HeadlessPresentedSoFar();
    shell.LineCount = -1;
  });
  Run();
  EXPECT_EQ(idleEnd.times, idleStart.times);  // two seconds of timer ticks
  EXPECT_EQ(counted.times, idleEnd.times + 1);
  EXPECT_LT(counted.pixels - idleEnd.pixels, kHeadlessScreenWidth * kHeadlessScreenHeight / 20u);
}

TEST_F(DesktopProgramTest, StartsMaximisedWithItsTitle) {
  std::string title;
  Rect r{};
  Check([&] {
    title = GetWindowTextString(shell.MainWindow);
    GetWindowRect(shell.MainWindow, &r);
  });
  Run();
  EXPECT_EQ(title, "Marbelundique\xAE DXF-->ZRG");
  EXPECT_EQ(r.right - r.left, kHeadlessScreenWidth);
}

}  // namespace
}  // namespace dz::test
