// Windows, the queue, timers, painting, menus and accelerators through the
// headless backend.
#include <cairo.h>
#include <unistd.h>

#include "headless_fixture.h"
#include "platform/dc_cairo.h"

namespace dz {
namespace {

struct Seen {
  std::vector<std::string> events;
};

// A program window that logs what it gets and answers like a main window.
class MainWindowTest : public Headless {
 protected:
  void SetUp() override {
    Headless::SetUp();
    seen = Seen{};
    WindowClass wc;
    wc.className = "TestWClass";
    wc.menuName = "DemoMenu";
    wc.proc = [this](WindowHandle w, MessageId m, WParam wp, LParam lp) -> LResult {
      switch (m) {
        case WM_COMMAND:
          seen.events.push_back("command " + std::to_string(wp) + " " +
                                std::to_string(HighWord(lp)));
          return 0;
        case WM_TIMER:
          seen.events.push_back("timer " + std::to_string(wp));
          return 0;
        case WM_CLOSE:
          seen.events.push_back("close");
          return DefWindowProc(w, m, wp, lp);
        case WM_DESTROY:
          seen.events.push_back("destroy");
          PostQuitMessage(7);
          return 0;
        default:
          return DefWindowProc(w, m, wp, lp);
      }
    };
    ASSERT_TRUE(RegisterClass(wc));
    main = CreateWindow("TestWClass", "Test", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, 400, 300,
                        kNoWindow);
    ASSERT_NE(main, kNoWindow);
    ShowWindow(main, SW_SHOW);
    accel = LoadAccelerators("DemoMenu");
  }

  // The message loop of a main window; returns the quit code, or −1 when
  // the script ran out first.
  int RunLoop() {
    Message m;
    while (GetMessage(&m, kNoWindow, 0, 0)) {
      if (TranslateAccelerator(main, accel, &m)) continue;
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
    return m.message == WM_QUIT && m.wParam == 7 ? 7 : -1;
  }

  WindowHandle main = kNoWindow;
  AccelHandle accel = nullptr;
  Seen seen;
};

TEST_F(MainWindowTest, AcceleratorsMenusAndAltF4) {
  struct Case {
    const char* what;
    std::function<void()> script;
    std::vector<std::string> events;
  };
  // The menu bar lies above the client area; the popup opens just below it
  // (its top row at client y −1): rows of font height + 2, separators of 8.
  Size base = GetDialogBaseUnits();
  int barY = (base.cy + 4) / 2;
  int row = base.cy + 2;
  int separatorY = -1 + 2 + row + 4;
  int exitY = -1 + 2 + row + 8 + row / 2;
  const Case cases[] = {
      {"F2 is command 100 from the accelerator table",
       [] { HeadlessKey(VK_F2); },
       {"command 100 1"}},
      {"Alt+F opens the File menu, x chooses Exit",
       [] {
         HeadlessKey(static_cast<VirtualKey>('F'), kModAlt);
         HeadlessType("x");
       },
       {"command 103 0"}},
      {"down arrow and Enter in the open menu choose its first item",
       [] {
         HeadlessKey(static_cast<VirtualKey>('F'), kModAlt);
         HeadlessKey(VK_DOWN);
         HeadlessKey(VK_RETURN);
       },
       {"command 100 0"}},
      {"Escape closes the menu without a command",
       [] {
         HeadlessKey(static_cast<VirtualKey>('F'), kModAlt);
         HeadlessKey(VK_ESCAPE);
         HeadlessType("x");
       },
       {}},
      {"a click on File and one on Exit",
       [=] {
         HeadlessClick(10, -barY);
         HeadlessClick(20, exitY);
       },
       {"command 103 0"}},
      {"a click on File, then one on the separator, which does nothing",
       [=] {
         HeadlessClick(10, -barY);
         HeadlessClick(20, separatorY);
         HeadlessKey(VK_ESCAPE);
       },
       {}},
      {"a second click on File closes the menu",
       [=] {
         HeadlessClick(10, -barY);
         HeadlessClick(10, -barY);
         HeadlessClick(20, exitY);
       },
       {}},
      {"Alt+F4 closes the window, which ends the loop",
       [] { HeadlessKey(VK_F4, kModAlt); },
       {"close", "destroy"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    c.script();
    RunLoop();
    EXPECT_EQ(seen.events, c.events);
    TearDown();
  }
}

TEST_F(MainWindowTest, TimerMessagesComeAtTheirPeriodAndDoNotPileUp) {
  ASSERT_EQ(SetTimer(main, 32123, 200), 32123u);
  HeadlessTick(199);
  HeadlessTick(1);
  HeadlessTick(1000);  // five periods pass, one message is due
  HeadlessCall([this] { KillTimer(main, 32123); });
  HeadlessTick(1000);
  RunLoop();
  EXPECT_EQ(seen.events, (std::vector<std::string>{"timer 32123", "timer 32123"}));
}

TEST_F(MainWindowTest, PeekMessageInABusyLoopTakesOnlyTimerMessages) {
  ASSERT_EQ(SetTimer(main, 32123, 200), 32123u);
  PostMessage(main, WM_COMMAND, 100, 0);
  HeadlessKey(VK_F2);  // scripted, not run: a busy loop runs no script
  int timers = 0;
  Message m;
  for (int step = 0; step < 10; ++step) {
    HeadlessAdvanceClock(100);
    while (PeekMessage(&m, kNoWindow, WM_TIMER, WM_TIMER, PM_REMOVE | PM_NOYIELD)) {
      EXPECT_EQ(m.message, WM_TIMER);
      ++timers;
    }
  }
  EXPECT_EQ(timers, 5);
  EXPECT_TRUE(seen.events.empty()) << "no window procedure ran during the busy loop";
  EXPECT_EQ(HeadlessPendingSteps(), 1u);
  // Afterwards the loop gets the posted command, then the key.
  RunLoop();
  EXPECT_EQ(seen.events, (std::vector<std::string>{"command 100 0", "command 100 1"}));
}

TEST_F(MainWindowTest, DialogsArePlacedInDialogUnitsFromTheOwnersClientArea) {
  MoveWindow(main, 100, 50, 400, 300, true);
  Rect dialog{};
  HeadlessCall([&] {
    GetWindowRect(GetActiveWindow(), &dialog);
    EndDialog(GetActiveWindow(), 1);
  });
  DemoLog log;
  EXPECT_EQ(RunDemoDialog(main, &log), 1);
  Size base = GetDialogBaseUnits();
  Rect client;
  GetClientRect(main, &client);
  int menuBar = 300 - client.bottom;
  // DEMO is at (20, 20), 184 × 132 dialog units.
  EXPECT_EQ(dialog.left, 100 + 20 * base.cx / 4);
  EXPECT_EQ(dialog.top, 50 + menuBar + 20 * base.cy / 8);
  EXPECT_EQ(dialog.right - dialog.left, 184 * base.cx / 4);
  EXPECT_EQ(dialog.bottom - dialog.top, 132 * base.cy / 8);
}

TEST_F(MainWindowTest, QuitEndsTheLoopWithItsCode) {
  HeadlessCall([] { PostQuitMessage(7); });
  EXPECT_EQ(RunLoop(), 7);
}

TEST_F(Headless, WindowRectsAndMoving) {
  WindowClass wc;
  wc.className = "Plain";
  wc.proc = DefWindowProc;
  ASSERT_TRUE(RegisterClass(wc));
  EXPECT_FALSE(RegisterClass(wc)) << "a class name is registered once";
  WindowHandle w = CreateWindow("Plain", "x", WS_POPUP, 10, 20, 300, 200, kNoWindow);
  Rect outer, client;
  ASSERT_TRUE(GetWindowRect(w, &outer));
  EXPECT_EQ(outer.left, 10);
  EXPECT_EQ(outer.bottom, 220);
  MoveWindow(w, (GetSystemMetrics(SM_CXSCREEN) - 300) / 2,
             (GetSystemMetrics(SM_CYSCREEN) - 200) / 2, 300, 200, true);
  GetWindowRect(w, &outer);
  EXPECT_EQ(outer.left, (kHeadlessScreenWidth - 300) / 2);
  EXPECT_EQ(outer.top, (kHeadlessScreenHeight - 200) / 2);
  GetClientRect(w, &client);
  EXPECT_EQ(client.right, 300);
  EXPECT_EQ(client.bottom, 200);
  DeviceContext dc = GetDC(w);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), kHeadlessScreenWidth);
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), kHeadlessScreenHeight);
  ReleaseDC(w, dc);
  EXPECT_EQ(GetWindowTextString(w), "x");
  SetWindowText(w, "Marbelundique\xAE");
  EXPECT_EQ(GetWindowTextString(w), "Marbelundique\xAE");
  EXPECT_TRUE(DestroyWindow(w));
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(CreateWindow("Unknown", "", 0, 0, 0, 10, 10, kNoWindow), kNoWindow);
}

TEST_F(Headless, CursorsAndBeeps) {
  EXPECT_EQ(HeadlessCurrentCursor(), CursorHandle::Arrow);
  SetCursor(LoadCursor(IDC_WAIT));
  EXPECT_EQ(HeadlessCurrentCursor(), CursorHandle::Wait);
  SetCursor(LoadCursor(IDC_ARROW));
  EXPECT_EQ(HeadlessCurrentCursor(), CursorHandle::Arrow);
  MessageBeep(0);
  EXPECT_EQ(HeadlessBeepCount(), 1);
}

TEST_F(Headless, OnlyOneInstanceRuns) {
  EXPECT_TRUE(ClaimSingleInstance("DXF_ZRG"));
  HeadlessSetOtherInstance(true);
  EXPECT_FALSE(ClaimSingleInstance("DXF_ZRG"));
}

std::uint32_t Pixel(WindowHandle w, int x, int y) {
  std::string png = testing::TempDir() + "pixel_" + std::to_string(::getpid()) + ".png";
  EXPECT_TRUE(SaveWindowPng(w, png.c_str()));
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  auto* data = cairo_image_surface_get_data(s);
  std::uint32_t p =
      reinterpret_cast<std::uint32_t*>(data + y * cairo_image_surface_get_stride(s))[x] & 0xFFFFFF;
  cairo_surface_destroy(s);
  return p;
}

TEST_F(Headless, MonochromeLogoWithShadowThroughAndAndInvertedOr) {
  // A 16 × 2 bitmap: row 0 has its leftmost 4 pixels set, row 1 is clear.
  static const std::uint8_t bits[] = {0xF0, 0x00, 0x00, 0x00};
  WindowClass wc;
  wc.className = "Logo";
  wc.proc = DefWindowProc;
  RegisterClass(wc);
  WindowHandle w = CreateWindow("Logo", "", WS_POPUP | WS_VISIBLE, 0, 0, 40, 20, kNoWindow);
  DeviceContext dc = GetDC(w);
  FillRect(dc, Rect{0, 0, 40, 20}, GetStockObject(LTGRAY_BRUSH));
  BitmapHandle bmp = CreateBitmap(16, 2, bits);
  EXPECT_EQ(GetBitmapSize(bmp).cx, 16);
  DeviceContext mem = CreateCompatibleDC(dc);
  GdiObject old = SelectObject(mem, bmp);
  SetBkColor(dc, Rgb(255, 255, 255));
  SetTextColor(dc, Rgb(0, 0, 0));
  BitBlt(dc, 3, 3, 16, 2, mem, 0, 0, SRCAND);      // shadow: clear bits darken
  BitBlt(dc, 0, 0, 16, 2, mem, 0, 0, MERGEPAINT);  // clear bits paint white
  SelectObject(mem, old);
  DeleteDC(mem);
  EXPECT_TRUE(DeleteObject(bmp));
  ReleaseDC(w, dc);
  const std::uint32_t grey = 0xC0C0C0, white = 0xFFFFFF, black = 0x000000;
  struct Case {
    int x, y;
    std::uint32_t color;
  };
  const Case cases[] = {
      {0, 0, grey},   // set bit under MERGEPAINT: destination kept
      {4, 0, white},  // clear bit under MERGEPAINT: white
      {0, 1, white},  // row 1 is all clear
      {3, 3, grey},   // set bit under SRCAND: destination kept (grey AND white)
      {7, 3, black},  // clear bit under SRCAND: black shadow
      {20, 3, grey},  // outside the bitmap
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(Pixel(w, c.x, c.y), c.color);
  }
}

TEST_F(Headless, LinesExcludeTheirEndPointAndTextMeasures) {
  WindowClass wc;
  wc.className = "Lines";
  wc.proc = DefWindowProc;
  RegisterClass(wc);
  WindowHandle w = CreateWindow("Lines", "", WS_POPUP | WS_VISIBLE, 0, 0, 40, 20, kNoWindow);
  DeviceContext dc = GetDC(w);
  FillRect(dc, Rect{0, 0, 40, 20}, GetStockObject(WHITE_BRUSH));
  SelectObject(dc, GetStockObject(BLACK_PEN));
  MoveTo(dc, 2, 5);
  LineTo(dc, 10, 5);
  Size one = GetTextExtent(dc, "9", 1);
  Size nine = GetTextExtent(dc, "9.999.999", 9);
  ReleaseDC(w, dc);
  EXPECT_EQ(Pixel(w, 2, 5), 0u);
  EXPECT_EQ(Pixel(w, 9, 5), 0u);
  EXPECT_EQ(Pixel(w, 10, 5), 0xFFFFFFu);
  EXPECT_EQ(Pixel(w, 1, 5), 0xFFFFFFu);
  EXPECT_GT(nine.cx, 6 * one.cx);
  EXPECT_EQ(nine.cy, GetDialogBaseUnits().cy);
}

TEST_F(Headless, CairoOnADeviceContextDrawsInItsClipAndIsShown) {
  WindowClass wc;
  wc.className = "Cairo";
  wc.proc = [](WindowHandle w, MessageId m, WParam wp, LParam lp) -> LResult {
    if (m != WM_PAINT) return DefWindowProc(w, m, wp, lp);
    PaintStruct ps;
    const DeviceContext dc = BeginPaint(w, &ps);
    cairo_t* cr = GetDCCairo(dc);
    EXPECT_NE(cr, nullptr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);  // as far as the clip lets it
    EndPaint(w, &ps);
    return 0;
  };
  RegisterClass(wc);
  WindowHandle w = CreateWindow("Cairo", "", WS_POPUP | WS_VISIBLE, 0, 0, 40, 20, kNoWindow);
  DeviceContext dc = GetDC(w);
  FillRect(dc, Rect{0, 0, 40, 20}, GetStockObject(WHITE_BRUSH));
  const DeviceContext memory = CreateCompatibleDC(dc);
  EXPECT_EQ(GetDCCairo(memory), nullptr);
  DeleteDC(memory);
  ReleaseDC(w, dc);
  ValidateRect(w, nullptr);
  const HeadlessPresented before = HeadlessPresentedSoFar();
  const Rect part{10, 5, 20, 15};
  InvalidateRect(w, &part, false);
  UpdateWindow(w);
  const HeadlessPresented after = HeadlessPresentedSoFar();
  EXPECT_EQ(after.times, before.times + 1);
  EXPECT_EQ(after.pixels - before.pixels, 100u) << "the update rectangle reaches the screen";
  EXPECT_EQ(Pixel(w, 10, 5), 0u);
  EXPECT_EQ(Pixel(w, 19, 14), 0u);
  EXPECT_EQ(Pixel(w, 20, 5), 0xFFFFFFu);
  EXPECT_EQ(Pixel(w, 9, 14), 0xFFFFFFu);
  // Outside a paint, what cairo draws is not followed: the whole client
  // area is shown.
  const DeviceContext any = GetDC(w);
  cairo_set_source_rgb(GetDCCairo(any), 0, 0, 0);
  cairo_rectangle(GetDCCairo(any), 30, 2, 2, 2);
  cairo_fill(GetDCCairo(any));
  ReleaseDC(w, any);
  EXPECT_EQ(HeadlessPresentedSoFar().pixels - after.pixels, 40u * 20u);
  EXPECT_EQ(Pixel(w, 31, 3), 0u);
}

}  // namespace
}  // namespace dz
