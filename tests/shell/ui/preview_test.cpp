// The converted drawing in the main window: drawn between the logo and the
// status line after a conversion, fitted anew when the window's size
// changes, gone after a conversion that failed or was stopped, shown again
// by F4 and the menu, read from its file only when that is asked for, and
// drawn in the background when the file is large.
#include <cairo.h>

#include <cstring>
#include <functional>
#include <memory>

#include "resources/templates.h"
#include "shell/main_window.h"
#include "shell/shell_texts.h"
#include "shell/while_converting.h"
#include "ui/shell_fixture.h"

namespace dz::test {
namespace {

// A filled square from (0, 0) to (10, 10): the fit makes it as high as the
// drawing area less its margins, centred.
std::string SquareDxf() {
  return "  0\nSECTION\n  2\nENTITIES\n  0\nSOLID\n  8\n0\n"
         " 10\n0\n 20\n0\n 11\n10\n 21\n0\n 12\n0\n 22\n10\n 13\n10\n 23\n10\n"
         "  0\nENDSEC\n  0\nEOF\n";
}

constexpr std::uint32_t kWhite = 0xFFFFFF, kLightGray = 0xC0C0C0;

// The main window's picture, its client area's pixels addressed directly.
class WindowPicture {
 public:
  WindowPicture(WindowHandle window, const std::string& png) {
    SaveWindowPng(window, png.c_str());
    surface_ = cairo_image_surface_create_from_png(png.c_str());
    Rect client;
    GetClientRect(window, &client);
    top_ = Height() - client.bottom;  // the menu bar above the client area
  }
  ~WindowPicture() { cairo_surface_destroy(surface_); }
  WindowPicture(const WindowPicture&) = delete;
  WindowPicture& operator=(const WindowPicture&) = delete;

  bool Ok() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
  int Width() const { return cairo_image_surface_get_width(surface_); }
  int Height() const { return cairo_image_surface_get_height(surface_); }
  // 0xRRGGBB at client pixel (x, y).
  std::uint32_t At(int x, int y) const {
    y += top_;
    if (x < 0 || y < 0 || x >= Width() || y >= Height()) return 0xDEADBEEF;
    cairo_surface_flush(surface_);
    const unsigned char* row =
        cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
    std::uint32_t v = 0;
    std::memcpy(&v, row + 4 * x, 4);
    return v & 0xFFFFFF;
  }
  // The box of the dark pixels inside r (empty: none).
  Rect Ink(const Rect& r) const {
    Rect box{r.right, r.bottom, r.left, r.top};
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if ((At(x, y) & 0xFF) < 0x80)
          box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                 std::max(box.bottom, y + 1)};
    return box.left < box.right ? box : Rect{};
  }
  bool HasInk(const Rect& r) const { return Ink(r).right > 0; }
  // True when every pixel of r outside `except` is the same in both.
  bool SameOutside(const WindowPicture& other, const Rect& except) const {
    for (int y = 0; y < Height() - top_; ++y)
      for (int x = 0; x < Width(); ++x)
        if (!PtInRect(except, {x, y}) && At(x, y) != other.At(x, y)) return false;
    return true;
  }

 private:
  cairo_surface_t* surface_;
  int top_ = 0;
};

class PreviewTest : public HeadlessShellTest {
 protected:
  void SetUp() override {
    HeadlessShellTest::SetUp();
    Write("square.dxf", SquareDxf());
    Write("zbad.dxf", "junk\nvalue\n");  // the last in a directory
  }
  // F2 on c:\name.dxf with the proposed target; an error box is answered.
  void ConvertWithF2(const char* name) {
    HeadlessKey(VK_F2);
    HeadlessType(name);
    HeadlessKey(VK_RETURN);
    HeadlessKey(VK_RETURN);
  }
  // The picture as it is now, into pictures (saved as PNG, read back), with
  // the panel where the window laid it out.
  void Take() {
    Check([this] {
      const std::string png = Native("window" + std::to_string(pictures.size()) + ".png");
      pictures.push_back(std::make_unique<WindowPicture>(shell.MainWindow, png));
      panels.push_back(shell.Preview.Panel);
      statuses.push_back(shell.StatusText);
    });
  }
  int Run() {
    HeadlessKey(VK_F4, kModAlt);
    return RunShell(shell, "c:\\", SW_SHOWNORMAL);
  }
  // Inside the panel's frame, below its first line (the file's name).
  static Rect DrawingArea(const Rect& panel) {
    const int line = GetDialogBaseUnits().cy;
    return Rect{panel.left + 1, panel.top + line + 8, panel.right - 1, panel.bottom - 1};
  }

  ShellState shell;
  std::vector<std::unique_ptr<WindowPicture>> pictures;
  std::vector<Rect> panels;
  std::vector<std::string> statuses;
};

TEST_F(PreviewTest, TheDrawingIsFittedBetweenTheLogoAndTheStatusLineWhichKeepItsTexts) {
  ConvertWithF2("square");
  Take();
  ConvertWithF2("zbad");
  HeadlessKey(VK_RETURN);  // the error's box
  Take();
  ASSERT_EQ(Run(), 0);
  ASSERT_EQ(pictures.size(), 2u);
  const WindowPicture& shown = *pictures[0];
  const WindowPicture& cleared = *pictures[1];
  ASSERT_TRUE(shown.Ok());
  const Rect panel = panels[0];
  ASSERT_LT(panel.left, panel.right);
  EXPECT_GE(panel.top, 8 + 50 + 3) << "below the logo and its shadow";
  EXPECT_LT(panel.bottom, shell.StatusRect.top - 1) << "above the status line's separator";

  // The square: centred in the drawing area, as high as the area less the
  // renderer's margins; white around it in the panel, gray outside it.
  const Rect area = DrawingArea(panel);
  const Rect ink = shown.Ink(area);
  const int middleX = (area.left + area.right) / 2, middleY = (area.top + area.bottom) / 2;
  EXPECT_NEAR(ink.bottom - ink.top, area.bottom - area.top - 32, 2);
  EXPECT_NEAR(ink.right - ink.left, ink.bottom - ink.top, 2);
  EXPECT_NEAR((ink.left + ink.right) / 2, middleX, 2);
  EXPECT_NEAR((ink.top + ink.bottom) / 2, middleY, 2);
  EXPECT_EQ(shown.At(area.left + 8, middleY), kWhite);
  EXPECT_EQ(shown.At(panel.left - 4, middleY), kLightGray);
  EXPECT_EQ(shown.At(panel.right + 4, middleY), kLightGray);
  EXPECT_EQ(shown.At(middleX, panel.bottom + 4), kLightGray);

  // The failed conversion takes the drawing away, and nothing else changes:
  // the logo, the status line (with the same text) and the menu bar are
  // those of the window with the drawing.
  EXPECT_EQ(statuses, (std::vector<std::string>{"Conversion complete.", "Conversion complete."}));
  EXPECT_FALSE(cleared.HasInk(panel)) << "no ink where the panel was";
  EXPECT_EQ(cleared.At(middleX, middleY), kLightGray);
  EXPECT_TRUE(shown.SameOutside(cleared, panel));
}

TEST_F(PreviewTest, ANewSizeFitsTheDrawingAnew) {
  ConvertWithF2("square");
  Take();
  Check([this] { MoveWindow(shell.MainWindow, 0, 0, 600, 420, true); });
  Take();
  Check([this] { MoveWindow(shell.MainWindow, 0, 0, 1000, 300, true); });
  Take();
  ASSERT_EQ(Run(), 0);
  ASSERT_EQ(pictures.size(), 3u);
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    SCOPED_TRACE(i);
    const Rect area = DrawingArea(panels[i]);
    const Rect ink = pictures[i]->Ink(area);
    const int side = std::min(area.right - area.left, area.bottom - area.top) - 32;
    EXPECT_NEAR(ink.bottom - ink.top, side, 2);
    EXPECT_NEAR(ink.right - ink.left, side, 2);
    EXPECT_NEAR(ink.left + ink.right, area.left + area.right, 3);
    EXPECT_NEAR(ink.top + ink.bottom, area.top + area.bottom, 3);
    EXPECT_EQ(panels[i].right, pictures[i]->Width() - 16);
  }
}

TEST_F(PreviewTest, ALongPathIsCutAtItsStartToStayInThePanel) {
  const std::string directory = "a directory whose name goes on/and on for a long while";
  MakeDir(directory);
  HeadlessKey(VK_F2);
  HeadlessType("square");
  HeadlessKey(VK_RETURN);
  HeadlessType("c:\\" + directory + "\\square.ZRG");
  HeadlessKey(VK_RETURN);
  Check([this] { MoveWindow(shell.MainWindow, 0, 0, 400, 400, true); });
  Take();
  ASSERT_EQ(Run(), 0);
  ASSERT_TRUE(Exists(directory + "/square.ZRG"));
  const Rect panel = panels[0];
  const int line = GetDialogBaseUnits().cy;
  const Rect caption{panel.left + 1, panel.top + 2, panel.right - 1, panel.top + line + 4};
  const Rect ink = pictures[0]->Ink(caption);
  EXPECT_NEAR(ink.left, panel.left + 8, 2) << "the caption starts where it does";
  EXPECT_LE(ink.right, panel.right - 8) << "and ends inside the frame";
  EXPECT_GT(ink.right, (panel.left + panel.right) / 2) << "using the room there is";
}

TEST_F(PreviewTest, TooSmallAWindowShowsNoPanel) {
  ConvertWithF2("square");
  Check([this] { MoveWindow(shell.MainWindow, 0, 0, 300, 140, true); });
  Take();
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(panels[0].right - panels[0].left, 0);
  EXPECT_EQ(pictures[0]->At(150, 100), kLightGray);
}

// What follows a drawing shown: a conversion that fails or is stopped takes
// it away, a cancelled command leaves it; F4 and File > Show drawing bring
// back the last drawing converted.
TEST_F(PreviewTest, FailedAndStoppedConversionsTakeTheDrawingAwayAndF4BringsItBack) {
  Write("long.dxf", LongDxf(20000, 0));
  struct Case {
    const char* what;
    std::function<void()> then;
    bool shownAfter;
  };
  const Case cases[] = {
      {"a failed conversion",
       [this] {
         ConvertWithF2("zbad");
         HeadlessKey(VK_RETURN);
       },
       false},
      {"a stopped conversion",
       [this] {
         HeadlessKey(VK_F2);
         HeadlessType("long");
         HeadlessKey(VK_RETURN);
         // Escape once it runs (the first conversion's end looks at the
         // queue too).
         Check([] {
           HeadlessSetClockSpeed(10);
           HeadlessWhileBusy([] { HeadlessKey(VK_ESCAPE); });
         });
         HeadlessKey(VK_RETURN);
         Check([this] {
           HeadlessSetClockSpeed(0);
           EXPECT_EQ(shell.StatusText, kStatusStopped);
         });
       },
       false},
      {"a cancelled command",
       [] {
         HeadlessKey(VK_F2);
         HeadlessKey(VK_ESCAPE);
       },
       true},
      {"a directory whose last drawing fails",
       [] {
         HeadlessKey(VK_F3);
         HeadlessKey(VK_RETURN);
         HeadlessKey(VK_RETURN);  // long.dxf, square.dxf convert, then zbad.dxf:
         HeadlessKey(VK_RETURN);  // its error,
         HeadlessKey(VK_RETURN);  // and "&Yes" to go on
       },
       false},
  };
  struct Again {
    const char* how;
    std::function<void()> press;
  };
  const Again agains[] = {
      {"F4", [] { HeadlessKey(VK_F4); }},
      {"the menu",
       [] {
         HeadlessKey(static_cast<VirtualKey>('F'), kModAlt);
         HeadlessKey(static_cast<VirtualKey>('S'));
       }},
  };
  for (const Case& c : cases)
    for (const Again& again : agains) {
      SCOPED_TRACE(std::string(c.what) + ", then " + again.how);
      RestartPlatform();
      shell.~ShellState();
      new (&shell) ShellState;
      pictures.clear();
      panels.clear();
      for (const char* made : {"square.ZRG", "long.ZRG"}) std::filesystem::remove(Native(made));
      ConvertWithF2("square");
      c.then();
      Take();
      again.press();
      Take();
      ASSERT_EQ(Run(), 0);
      ASSERT_EQ(pictures.size(), 2u);
      const Rect area = DrawingArea(panels[0]);
      EXPECT_EQ(pictures[0]->HasInk(area), c.shownAfter);
      EXPECT_TRUE(pictures[1]->HasInk(area));
      EXPECT_EQ(pictures[1]->At(area.left + 8, (area.top + area.bottom) / 2), kWhite);
    }
}

TEST_F(PreviewTest, F4BeforeAnyConversionOnlyBeeps) {
  Take();
  HeadlessKey(VK_F4);
  Take();
  int beeps = -1;
  Check([&beeps] { beeps = HeadlessBeepCount(); });
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(beeps, 1);
  EXPECT_TRUE(pictures[0]->SameOutside(*pictures[1], Rect{}));
}

TEST_F(PreviewTest, TheFileIsReadOnlyWhenAskedForAndAnIdleWindowShowsNothingNew) {
  ConvertWithF2("square");
  HeadlessPresented before, after;
  Check([this, &before] {
    UpdateWindow(shell.MainWindow);
    before = HeadlessPresentedSoFar();
    // Gone from the disk: the panel keeps its picture through repaints
    // (a menu opening repaints the whole window) until F4 reads it anew.
    std::filesystem::remove(Native("square.ZRG"));
  });
  for (int i = 0; i < 10; ++i) HeadlessTick(kTimerPeriodMs);
  Check([&after] { after = HeadlessPresentedSoFar(); });
  HeadlessKey(static_cast<VirtualKey>('F'), kModAlt);
  HeadlessKey(VK_ESCAPE);
  HeadlessKey(VK_ESCAPE);
  Take();
  HeadlessKey(VK_F4);
  Take();
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(after.times, before.times) << "two seconds of timer ticks show nothing";
  const Rect area = DrawingArea(panels[0]);
  const int middleX = (area.left + area.right) / 2, middleY = (area.top + area.bottom) / 2;
  EXPECT_EQ(pictures[0]->At(middleX, middleY), 0u) << "the picture kept";
  // Read again: the reason instead of the drawing, in the panel's first
  // lines, and nothing in its middle.
  const Rect text = pictures[1]->Ink(area);
  EXPECT_LT(text.bottom, area.top + 40);
  EXPECT_EQ(pictures[1]->At(middleX, middleY), kWhite);
}

TEST_F(PreviewTest, ALargeFileIsDrawnInTheBackgroundAndANewConversionStopsIt) {
  Write("long.dxf", LongDxf(20000, 0));  // lines fanning out from (1, 1) along y = 0
  ConvertWithF2("long");
  Take();  // drawing
  Check([this] {
    EXPECT_GT(std::filesystem::file_size(Native("long.ZRG")), kDrawAtOnceBytes);
    // The window changes only when its timer finds the drawing done.
    WaitForDrawing(shell.Preview);
  });
  Take();
  HeadlessTick(kTimerPeriodMs);
  Take();  // drawn
  HeadlessKey(VK_F4);
  Take();  // drawing again
  ConvertWithF2("zbad");
  HeadlessKey(VK_RETURN);
  Take();              // stopped and gone
  HeadlessKey(VK_F4);  // drawing when the program ends
  ASSERT_EQ(Run(), 0);
  ASSERT_EQ(pictures.size(), 5u);
  const Rect area = DrawingArea(panels[0]);
  const int middleY = (area.top + area.bottom) / 2;
  const Rect strip{area.left, middleY - 3, area.right, middleY + 3};
  const Rect firstLines{area.left, area.top, area.right, area.top + 40};
  for (std::size_t i : {0u, 1u, 3u}) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(pictures[i]->HasInk(firstLines)) << "a word that it is being drawn";
    EXPECT_FALSE(pictures[i]->HasInk(strip));
  }
  EXPECT_TRUE(pictures[2]->HasInk(strip));
  EXPECT_FALSE(pictures[2]->HasInk(firstLines));
  EXPECT_FALSE(pictures[4]->HasInk(panels[0]));
}

}  // namespace
}  // namespace dz::test
