// The window while a conversion runs: Escape and the progress box's "Stop"
// end it with nothing left behind, input meanwhile is dropped and not
// replayed, the windows are painted and the counter moves.
#include "shell/while_converting.h"

#include "resources/templates.h"
#include "shell/main_window.h"
#include "shell/shell_texts.h"
#include "ui/shell_fixture.h"

namespace dz::test {
namespace {

class ConvertingTest : public HeadlessShellTest {
 protected:
  // F2 on c:\name.dxf, the proposed target taken; while it converts, each
  // clock reading moves the clock 10 ms on, as time passes for real.
  void ConvertWithF2(const char* name) {
    HeadlessKey(VK_F2);
    HeadlessType(name);
    HeadlessKey(VK_RETURN);
    Check([] { HeadlessSetClockSpeed(10); });
    HeadlessKey(VK_RETURN);
  }
  // Records the status, whether the main window is the active one (no box
  // left open) and the scratch directory's files, then ends the program.
  void RecordAndExit() {
    Check([this] {
      HeadlessSetClockSpeed(0);
      status = shell.StatusText;
      mainActive = Active() == shell.MainWindow;
      files = Names("");
    });
    HeadlessKey(VK_F4, kModAlt);
  }
  // Runs action in the busy program once condition holds (looked at each
  // time the program looks at its queue).
  static void WhenBusy(std::function<bool()> condition, std::function<void()> action) {
    HeadlessWhileBusy([condition, action] {
      if (condition())
        action();
      else
        WhenBusy(condition, action);
    });
  }
  static bool HasBlockFile(const std::vector<std::string>& names) {
    for (const std::string& n : names)
      if (n.size() > 4 && n.compare(n.size() - 4, 4, ".BLK") == 0) return true;
    return false;
  }

  ShellState shell;
  std::string status;
  bool mainActive = false;
  std::vector<std::string> files;
};

TEST_F(ConvertingTest, EscapeStopsTheConversionAndLeavesNothingBehind) {
  struct Case {
    const char* what;
    int lines, cells;  // most of the work in the drawing's own lines, or in a block
  };
  const Case cases[] = {{"lines of the drawing", 20000, 0}, {"copies of a block", 10, 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RestartPlatform();
    shell.~ShellState();
    new (&shell) ShellState;
    Write("big.dxf", LongDxf(c.lines, c.cells));
    bool blockFileDuring = false;
    ConvertWithF2("big");
    HeadlessWhileBusy([this, &blockFileDuring] {
      blockFileDuring = HasBlockFile(Names(""));
      HeadlessKey(VK_ESCAPE);
    });
    RecordAndExit();
    EXPECT_EQ(RunShell(shell, "c:\\", SW_SHOWNORMAL), 0);
    EXPECT_TRUE(blockFileDuring);
    EXPECT_EQ(status, kStatusStopped);
    EXPECT_TRUE(mainActive) << "no message box about the stop";
    EXPECT_EQ(files, std::vector<std::string>{"big.dxf"}) << "no target, no block file";
  }
}

TEST_F(ConvertingTest, TheStopButtonOfTheProgressBoxStopsIt) {
  Write("big.dxf", LongDxf(40000, 0));
  std::string title, shown;
  ConvertWithF2("big");
  // The box appears once the conversion has run for a moment.
  WhenBusy([this] { return shell.ProgressBox != kNoWindow; },
           [&] {
             title = GetWindowTextString(shell.ProgressBox);
             shown = DlgItemText(shell.ProgressBox, kIdProgressName);
             HeadlessClickItem(kIdProgressStop);
           });
  RecordAndExit();
  RunShell(shell, "c:\\", SW_SHOWNORMAL);
  EXPECT_EQ(title, "Converting");
  EXPECT_EQ(shown, "big.DXF");
  EXPECT_EQ(status, kStatusStopped);
  EXPECT_EQ(shell.ProgressBox, kNoWindow) << "the box goes with the conversion";
  EXPECT_EQ(files, std::vector<std::string>{"big.dxf"});
}

TEST_F(ConvertingTest, InputMeanwhileIsDroppedWhilePaintAndTimerAreServed) {
  Write("big.dxf", LongDxf(20000, 0));
  HeadlessPresented beforePaint, afterPaint;
  std::string counterDuring;
  ConvertWithF2("big");
  HeadlessWhileBusy([&] {
    // Keys and a click that would open dialogs and menus if replayed.
    HeadlessKey(VK_F2);
    HeadlessKey(static_cast<VirtualKey>('F'), kModAlt);
    HeadlessClick(10, 10);
    InvalidateRect(shell.MainWindow, nullptr, true);
    beforePaint = HeadlessPresentedSoFar();
  });
  WhenBusy([&] { return HeadlessPresentedSoFar().times > beforePaint.times; },
           [&] { afterPaint = HeadlessPresentedSoFar(); });
  WhenBusy([this] { return !shell.CounterShown.empty(); },
           [&] { counterDuring = shell.CounterShown; });
  RecordAndExit();
  RunShell(shell, "c:\\", SW_SHOWNORMAL);
  EXPECT_GT(afterPaint.times, beforePaint.times) << "the window was painted again";
  EXPECT_FALSE(counterDuring.empty()) << "the timer drew the counter";
  EXPECT_EQ(status, UiMessages[kMsgComplete]);
  EXPECT_TRUE(mainActive) << "nothing was replayed after the conversion";
  EXPECT_EQ(files, (std::vector<std::string>{"big.ZRG", "big.dxf"}));
}

TEST_F(ConvertingTest, AStopInADirectoryConversionEndsItWithoutTheQuestion) {
  MakeDir("in");
  Write("in/a.dxf", OneLineDxf());
  Write("in/b.dxf", LongDxf(20000, 0));
  Write("in/c.dxf", OneLineDxf());
  HeadlessKey(VK_F3);
  HeadlessKey(VK_RETURN);  // both directories are the start directory c:\in
  Check([] { HeadlessSetClockSpeed(10); });
  HeadlessKey(VK_RETURN);
  WhenBusy([this] { return shell.ProgressName == "b.dxf"; }, [] { HeadlessKey(VK_ESCAPE); });
  RecordAndExit();
  RunShell(shell, "c:\\in", SW_SHOWNORMAL);
  EXPECT_EQ(status, kStatusStopped);
  EXPECT_TRUE(mainActive) << "no question whether to go on";
  EXPECT_EQ(Names("in"), (std::vector<std::string>{"a.ZRG", "a.dxf", "b.dxf", "c.dxf"}));
}

TEST_F(ConvertingTest, ClosingTheWindowStopsTheConversionThenCloses) {
  Write("big.dxf", LongDxf(20000, 0));
  ConvertWithF2("big");
  HeadlessWhileBusy([this] { PostMessage(shell.MainWindow, WM_SYSCOMMAND, SC_CLOSE, 0); });
  EXPECT_EQ(RunShell(shell, "c:\\", SW_SHOWNORMAL), 0);
  EXPECT_FALSE(IsWindow(shell.MainWindow));
  EXPECT_EQ(Names(""), std::vector<std::string>{"big.dxf"});
}

}  // namespace
}  // namespace dz::test
