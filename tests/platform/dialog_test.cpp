// The demo dialog driven as a user would: typing, clicking, keys, focus,
// default button, mnemonics, nested modal dialogs and the picture.
#include <cairo.h>
#include <unistd.h>

#include "headless_fixture.h"

namespace dz {
namespace {

using Events = std::vector<std::string>;

// The events after "init" that are not the given ones.
Events Commands(const DemoLog& log) {
  Events out;
  for (const auto& e : log.events)
    if (e != "init") out.push_back(e);
  return out;
}

TEST_F(Headless, TypingAndPastingIntoTheNameFieldEditsAndLowersLetters) {
  struct Case {
    const char* what;
    std::function<void()> script;
    const char* expected;
  };
  const Case cases[] = {
      {"typed letters become lower case", [] { HeadlessType("My Plan.DXF"); }, "my plan.dxf"},
      {"a typed path keeps its backslashes and colon", [] { HeadlessType("D:\\Plans\\X.DXF"); },
       "d:\\plans\\x.dxf"},
      {"backspace removes the last character",
       [] {
         HeadlessType("plans");
         HeadlessKey(VK_BACK);
       },
       "plan"},
      {"home, then delete removes the first character",
       [] {
         HeadlessType("xplan");
         HeadlessKey(VK_HOME);
         HeadlessKey(VK_DELETE);
       },
       "plan"},
      {"home, typing inserts, end appends",
       [] {
         HeadlessType("lan");
         HeadlessKey(VK_HOME);
         HeadlessType("p");
         HeadlessKey(VK_END);
         HeadlessType(".dxf");
       },
       "plan.dxf"},
      {"shift+home selects, typing replaces the selection",
       [] {
         HeadlessType("old");
         HeadlessKey(VK_HOME, kModShift);
         HeadlessType("new");
       },
       "new"},
      {"a limited field takes no more characters",
       [] {
         HeadlessCall([] { SendDlgItemMessage(GetActiveWindow(), kDemoName, EM_LIMITTEXT, 3, 0); });
         HeadlessType("abcd");
       },
       "abc"},
      {"left arrow moves the caret",
       [] {
         HeadlessType("pan");
         HeadlessKey(VK_LEFT);
         HeadlessKey(VK_LEFT);
         HeadlessType("l");
       },
       "plan"},
      {"typed letters beyond ASCII go in as UTF-8, and backspace takes a whole one",
       [] {
         HeadlessType("pl\xE4\xE4");
         HeadlessKey(VK_BACK);
       },
       "pl\xC3\xA4"},
      {"the caret steps over a whole UTF-8 character",
       [] {
         HeadlessType("\xE4n");
         HeadlessKey(VK_LEFT);
         HeadlessKey(VK_LEFT);
         HeadlessKey(VK_DELETE);
       },
       "n"},
      {"ctrl+v pastes the first line of the clipboard",
       [] {
         HeadlessSetClipboard("/home/Me/Pl\xC3\xA4ne.dxf\nnext line");
         HeadlessType("x");
         HeadlessKey(static_cast<VirtualKey>('V'), kModControl);
       },
       "x/home/me/pl\xC3\xA4ne.dxf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    DemoLog log;
    c.script();
    HeadlessKey(VK_RETURN);
    EXPECT_EQ(RunDemoDialog(kNoWindow, &log), IDOK);
    EXPECT_EQ(log.nameAtEnd, c.expected);
    TearDown();
  }
}

TEST_F(Headless, SelectAllThenTypingReplacesTheWholeField) {
  DemoLog log;
  HeadlessCall([] {
    WindowHandle d = GetActiveWindow();
    SetDlgItemText(d, kDemoName, "c:\\old\\name.dxf");
    SendDlgItemMessage(d, kDemoName, EM_SETSEL, 0, MakeLong(0, 0x7FFF));
  });
  HeadlessType("new");
  HeadlessKey(VK_RETURN);
  RunDemoDialog(kNoWindow, &log);
  EXPECT_EQ(log.nameAtEnd, "new");
}

TEST_F(Headless, ListBoxIsSortedWithoutRegardToCaseAndNotifiesClicks) {
  DemoLog log;
  Events items;
  int selection = -2;
  HeadlessCall([&] { items = ListBoxItems(GetActiveWindow(), kDemoList); });
  HeadlessClickListItem(kDemoList, 2);
  HeadlessCall([&] { selection = ListBoxSelection(GetActiveWindow(), kDemoList); });
  HeadlessDoubleClickListItem(kDemoList, 3);
  HeadlessKey(VK_ESCAPE);
  EXPECT_EQ(RunDemoDialog(kNoWindow, &log), IDCANCEL);
  ASSERT_GE(items.size(), 3u);
  EXPECT_EQ(items[0], "Apple");
  EXPECT_EQ(items[1], "banana");
  EXPECT_EQ(items[2], "cherry");
  EXPECT_EQ(selection, 2);
  // A double click is a click (selection change) followed by the double click.
  EXPECT_EQ(Commands(log), (Events{"command 10 1", "command 10 1", "command 10 2", "command 2 0"}));
}

TEST_F(Headless, ArrowKeysMoveTheSelectionAndNotifyAtEachStepScrollingAlong) {
  DemoLog log;
  int top = -1, selection = -1, visible = 0;
  HeadlessClickListItem(kDemoList, 0);
  for (int i = 0; i < 10; ++i) HeadlessKey(VK_DOWN);
  HeadlessKey(VK_UP);
  HeadlessCall([&] {
    WindowHandle d = GetActiveWindow();
    top = static_cast<int>(SendDlgItemMessage(d, kDemoList, LB_GETTOPINDEX, 0, 0));
    selection = ListBoxSelection(d, kDemoList);
    Rect r;
    GetClientRect(GetDlgItem(d, kDemoList), &r);
    visible = (r.bottom - 2) / GetDialogBaseUnits().cy;
  });
  HeadlessKey(VK_ESCAPE);
  RunDemoDialog(kNoWindow, &log);
  EXPECT_EQ(selection, 9);
  EXPECT_EQ(top, 10 - visible + 1) << "the list scrolled just far enough to show entry 10";
  Events expected(12, "command 10 1");
  expected.push_back("command 2 0");
  EXPECT_EQ(Commands(log), expected);
}

TEST_F(Headless, ListKeysJumpAndLettersFindEntries) {
  // Sorted: Apple banana cherry date elderberry fig grape kiwi lemon mango
  // nectarine orange pear plum quince raspberry.
  struct Case {
    const char* what;
    std::function<void()> keys;
    int selection;
  };
  const Case cases[] = {
      {"End", [] { HeadlessKey(VK_END); }, 15},
      {"End, Home",
       [] {
         HeadlessKey(VK_END);
         HeadlessKey(VK_HOME);
       },
       0},
      {"Up at the top stays", [] { HeadlessKey(VK_UP); }, 0},
      {"p finds pear, p again plum", [] { HeadlessType("pp"); }, 13},
      {"r finds raspberry", [] { HeadlessType("r"); }, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    DemoLog log;
    int selection = -2;
    HeadlessClickListItem(kDemoList, 0);
    c.keys();
    HeadlessCall([&] { selection = ListBoxSelection(GetActiveWindow(), kDemoList); });
    HeadlessKey(VK_ESCAPE);
    RunDemoDialog(kNoWindow, &log);
    EXPECT_EQ(selection, c.selection);
    TearDown();
  }
}

TEST_F(Headless, TopIndexCanBeSetReadAndIsKeptWithinTheList) {
  DemoLog log;
  std::vector<LResult> results;
  HeadlessCall([&] {
    WindowHandle d = GetActiveWindow();
    auto count = SendDlgItemMessage(d, kDemoList, LB_GETCOUNT, 0, 0);
    results.push_back(count);
    SendDlgItemMessage(d, kDemoList, LB_SETTOPINDEX, 3, 0);
    results.push_back(SendDlgItemMessage(d, kDemoList, LB_GETTOPINDEX, 0, 0));
    results.push_back(
        SendDlgItemMessage(d, kDemoList, LB_SETTOPINDEX, static_cast<WParam>(count), 0));
    results.push_back(SendDlgItemMessage(d, kDemoList, LB_GETTOPINDEX, 0, 0));
  });
  HeadlessKey(VK_ESCAPE);
  RunDemoDialog(kNoWindow, &log);
  EXPECT_EQ(results, (std::vector<LResult>{16, 3, LB_ERR, 3}));
}

TEST_F(Headless, ScrollBarArrowsAndTrackMoveTheTopIndex) {
  // The list sits at (4, 56), 70 × 60 dialog units.
  Size base = GetDialogBaseUnits();
  int left = 4 * base.cx / 4, top = 56 * base.cy / 8;
  int right = left + 70 * base.cx / 4, bottom = top + 60 * base.cy / 8;
  DemoLog log;
  std::vector<LResult> tops;
  auto record = [&] {
    tops.push_back(SendDlgItemMessage(GetActiveWindow(), kDemoList, LB_GETTOPINDEX, 0, 0));
  };
  HeadlessClick(right - 8, bottom - 8);  // down arrow
  HeadlessCall(record);
  HeadlessClick(right - 8, bottom - 8);
  HeadlessCall(record);
  HeadlessClick(right - 8, top + 8);  // up arrow
  HeadlessCall(record);
  HeadlessClick(right - 8, bottom - 24);  // the track below the thumb: a page down
  HeadlessCall(record);
  HeadlessKey(VK_ESCAPE);
  RunDemoDialog(kNoWindow, &log);
  int visible = (60 * base.cy / 8 - 2) / base.cy;
  EXPECT_EQ(tops, (std::vector<LResult>{1, 2, 1, std::min<LResult>(1 + visible, 16 - visible)}));
  EXPECT_EQ(Commands(log), (Events{"command 2 0"})) << "scrolling changes no selection";
}

TEST_F(Headless, TabMovesTheFocusThroughTheTabStopsInOrder) {
  DemoLog log;
  std::vector<int> order;
  auto record = [&] { order.push_back(GetDlgCtrlID(GetFocus())); };
  HeadlessCall(record);
  for (int i = 0; i < 6; ++i) {
    HeadlessKey(VK_TAB);
    HeadlessCall(record);
  }
  HeadlessKey(VK_TAB, kModShift);
  HeadlessCall(record);
  HeadlessKey(VK_ESCAPE);
  RunDemoDialog(kNoWindow, &log);
  // Name field, list, the checked radio button (one stop for the group),
  // Nested, OK, Cancel, and round again; Shift+Tab goes back.
  EXPECT_EQ(order, (std::vector<int>{kDemoName, kDemoList, kDemoFirstRadio, kDemoNested, IDOK,
                                     IDCANCEL, kDemoName, IDCANCEL}));
}

TEST_F(Headless, EnterEscapeAndMnemonicsEndTheDialogAsTheirButtonsDo) {
  struct Case {
    const char* what;
    std::function<void()> script;
    int result;
  };
  const Case cases[] = {
      {"Enter in the edit field presses the default button", [] { HeadlessKey(VK_RETURN); }, IDOK},
      {"Escape is command 2", [] { HeadlessKey(VK_ESCAPE); }, IDCANCEL},
      {"Alt+C presses Cancel from the edit field",
       [] { HeadlessKey(static_cast<VirtualKey>('C'), kModAlt); }, IDCANCEL},
      {"the letter alone presses Cancel when the focus is on a button",
       [] {
         HeadlessClickItem(kDemoFirstRadio);
         HeadlessType("c");
       },
       IDCANCEL},
      {"Enter on a focused push button presses that button",
       [] {
         HeadlessKey(VK_TAB, kModShift);  // Cancel
         HeadlessKey(VK_RETURN);
       },
       IDCANCEL},
      {"a click on OK", [] { HeadlessClickItem(IDOK); }, IDOK},
      {"Alt+F4 closes the dialog as Cancel", [] { HeadlessKey(VK_F4, kModAlt); }, IDCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    DemoLog log;
    c.script();
    EXPECT_EQ(RunDemoDialog(kNoWindow, &log), c.result);
    TearDown();
  }
}

TEST_F(Headless, TypedLettersGoToTheEditFieldNotToMnemonics) {
  DemoLog log;
  HeadlessType("once");  // 'o' and 'c' are mnemonics of OK and Cancel
  HeadlessKey(VK_RETURN);
  EXPECT_EQ(RunDemoDialog(kNoWindow, &log), IDOK);
  EXPECT_EQ(log.nameAtEnd, "once");
}

TEST_F(Headless, MnemonicOfALabelMovesTheFocusToTheNextControl) {
  DemoLog log;
  int focus = 0;
  HeadlessClickItem(kDemoFirstRadio);
  HeadlessKey(static_cast<VirtualKey>('N'), kModAlt);  // "&Name:"
  HeadlessCall([&] { focus = GetDlgCtrlID(GetFocus()); });
  HeadlessKey(VK_ESCAPE);
  RunDemoDialog(kNoWindow, &log);
  EXPECT_EQ(focus, kDemoName);
}

TEST_F(Headless, RadioButtonsAreExclusiveAndNotify) {
  DemoLog log;
  bool first = true, second = false;
  HeadlessClickItem(kDemoSecondRadio);
  HeadlessCall([&] {
    first = IsDlgButtonChecked(GetActiveWindow(), kDemoFirstRadio);
    second = IsDlgButtonChecked(GetActiveWindow(), kDemoSecondRadio);
  });
  HeadlessKey(VK_ESCAPE);
  RunDemoDialog(kNoWindow, &log);
  EXPECT_FALSE(first);
  EXPECT_TRUE(second);
  EXPECT_EQ(Commands(log), (Events{"command 21 0", "command 2 0"}));
}

TEST_F(Headless, SetDefIdMovesTheThickFrameAndEnter) {
  DemoLog log;
  int before = 0, after = 0;
  HeadlessCall([&] {
    WindowHandle d = GetActiveWindow();
    before = DefaultButtonId(d);
    SendMessage(d, DM_SETDEFID, IDCANCEL, 0);
    after = DefaultButtonId(d);
  });
  HeadlessKey(VK_RETURN);
  EXPECT_EQ(RunDemoDialog(kNoWindow, &log), IDCANCEL);
  EXPECT_EQ(before, IDOK);
  EXPECT_EQ(after, IDCANCEL);
}

TEST_F(Headless, ModalDialogInsideAModalDialog) {
  DemoLog log;
  std::vector<WindowHandle> tops;
  std::string nestedText;
  HeadlessClickItem(kDemoNested);
  HeadlessCall([&] {
    tops = TopLevelWindows();
    nestedText = DlgItemText(tops.back(), 28);
  });
  HeadlessKey(VK_ESCAPE);  // the nested box has no Cancel: ignored
  HeadlessKey(static_cast<VirtualKey>('N'), kModAlt);
  HeadlessKey(VK_ESCAPE);
  EXPECT_EQ(RunDemoDialog(kNoWindow, &log), IDCANCEL);
  EXPECT_EQ(tops.size(), 2u);
  EXPECT_EQ(nestedText, "Nested box:\nchoose one");
  EXPECT_EQ(log.nestedResult, 8);
  EXPECT_EQ(Commands(log), (Events{"command 30 0", "command 2 0"}));
}

TEST_F(Headless, AnExhaustedScriptEndsTheDialogInsteadOfWaiting) {
  DemoLog log;
  HeadlessType("abc");
  EXPECT_EQ(RunDemoDialog(kNoWindow, &log), -1);
  EXPECT_EQ(HeadlessPendingSteps(), 0u);
}

TEST_F(Headless, UnknownTemplateFailsAtOnce) {
  EXPECT_EQ(DialogBox("NO SUCH DIALOG", kNoWindow, nullptr), -1);
}

// Reads one pixel of a PNG as 0xRRGGBB.
std::uint32_t PixelAt(const std::string& png, int x, int y) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  EXPECT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
  cairo_surface_flush(s);
  auto* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  std::uint32_t p = reinterpret_cast<std::uint32_t*>(data + y * stride)[x] & 0xFFFFFF;
  cairo_surface_destroy(s);
  return p;
}

TEST_F(Headless, SavedPictureShowsTheDefaultButtonsThickFrameWhereTheTemplatePutsIt) {
  DemoLog log;
  std::string png = testing::TempDir() + "demo_dialog_" + std::to_string(::getpid()) + ".png";
  log.pngPath = png;
  HeadlessKey(VK_RETURN);
  ASSERT_EQ(RunDemoDialog(kNoWindow, &log), IDOK);
  Size base = GetDialogBaseUnits();
  // OK at (136, 84), 40 × 12 units; Cancel at (136, 100).
  int okLeft = 136 * base.cx / 4, okTop = 84 * base.cy / 8;
  int cancelLeft = 136 * base.cx / 4, cancelTop = 100 * base.cy / 8;
  int midY = 6 * base.cy / 8;
  const std::uint32_t black = 0x000000, grey = 0xC0C0C0, white = 0xFFFFFF;
  // The default button: two black columns at its left edge.
  EXPECT_EQ(PixelAt(png, okLeft, okTop + midY), black);
  EXPECT_EQ(PixelAt(png, okLeft + 1, okTop + midY), black);
  EXPECT_EQ(PixelAt(png, okLeft + 2, okTop + midY), white);
  // An ordinary button: one black column, then its light edge.
  EXPECT_EQ(PixelAt(png, cancelLeft, cancelTop + midY), black);
  EXPECT_EQ(PixelAt(png, cancelLeft + 1, cancelTop + midY), white);
  // The dialog's face just left of the buttons.
  EXPECT_EQ(PixelAt(png, okLeft - 1, okTop + midY), grey);
}

TEST_F(Headless, AWordWiderThanItsTextFieldIsBrokenAtTheEdgeInsteadOfClipped) {
  static constexpr ControlTemplate controls[] = {
      {ControlKind::Static, 5, "", 10, 4, 60, 56, SS_CENTER | SS_NOPREFIX}};
  static constexpr DialogTemplate dialog{"W", WS_POPUP | WS_CAPTION, 0, 0, 80, 64, "W", controls};
  const std::string png = testing::TempDir() + "long_word_" + std::to_string(::getpid()) + ".png";
  HeadlessCall([&] {
    SaveWindowPng(GetActiveWindow(), png.c_str());
    EndDialog(GetActiveWindow(), 1);
  });
  DialogBoxIndirect(dialog, kNoWindow, [&](WindowHandle d, MessageId m, WParam, LParam) {
    if (m != WM_INITDIALOG) return false;
    SetDlgItemText(d, 5, "/home/me/a-rather-long-directory/and-a-long-file-name.dxf");
    return true;
  });
  const Size base = GetDialogBaseUnits();
  const int left = 10 * base.cx / 4, right = 70 * base.cx / 4, top = 4 * base.cy / 8;
  // Ink in each of the first four lines: the text goes on below.
  for (int line = 0; line < 4; ++line) {
    SCOPED_TRACE(line);
    bool ink = false;
    for (int y = top + line * base.cy; y < top + (line + 1) * base.cy && !ink; ++y)
      for (int x = left; x < right && !ink; ++x) ink = PixelAt(png, x, y) == 0x000000;
    EXPECT_TRUE(ink);
  }
  ::unlink(png.c_str());
}

}  // namespace
}  // namespace dz
