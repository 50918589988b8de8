// The main window and its commands.
#include "shell/main_window.h"

#include "resources/templates.h"
#include "shell/alert_box.h"
#include "shell/dos_paths.h"
#include "shell/shell_texts.h"

namespace dz {
namespace {

constexpr const char* kClassName = "ConvertWClass";

void SetStatus(ShellState& shell, WindowHandle window, const std::string& text) {
  const DeviceContext dc = GetDC(window);
  DrawStatusLine(shell, dc, text);
  ReleaseDC(window, dc);
}

void DrawCounter(ShellState& shell, DeviceContext dc) {
  if (shell.LineCount < 0) return;
  const std::string text = FormatLineCount(shell.LineCount);
  TextOut(dc, shell.CounterPosition.x, shell.CounterPosition.y, text.c_str(), -1);
}

void Paint(ShellState& shell, WindowHandle window) {
  PaintStruct ps;
  const DeviceContext dc = BeginPaint(window, &ps);
  FillRect(dc, ps.paint, GetStockObject(LTGRAY_BRUSH));

  // The logo: its clear bits are the lettering. AND darkens them into the
  // shadow, then NOT-source OR paints them white 3 pixels up and left.
  const BitmapHandle logo = LoadBitmap("IDB_MARB2");
  const Size size = GetBitmapSize(logo);
  const DeviceContext memory = CreateCompatibleDC(dc);
  const GdiObject old = SelectObject(memory, logo);
  SetBkColor(dc, Rgb(255, 255, 255));
  SetTextColor(dc, Rgb(0, 0, 0));
  BitBlt(dc, 19, 11, size.cx, size.cy, memory, 0, 0, SRCAND);
  BitBlt(dc, 16, 8, size.cx, size.cy, memory, 0, 0, MERGEPAINT);
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(logo);

  Rect client;
  GetClientRect(window, &client);
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  const Size sample = GetTextExtent(dc, "Testtext", 8);
  const Size counter = GetTextExtent(dc, "9.999.999", 9);
  const int h = sample.cy;
  shell.StatusRect = client;
  shell.StatusRect.top = client.bottom - 3 * h;
  shell.StatusPosition = {shell.StatusRect.left + 20, shell.StatusRect.top + h};
  shell.CounterPosition = {shell.StatusRect.right - counter.cx - 20, shell.StatusRect.top + h};
  shell.CounterRect = shell.StatusRect;
  shell.CounterRect.left = shell.CounterPosition.x;

  Rect overlap;
  if (IntersectRect(&overlap, shell.StatusRect, ps.paint)) {
    const GdiObject oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    MoveTo(dc, shell.StatusRect.left, shell.StatusRect.top - 1);
    LineTo(dc, shell.StatusRect.right + 1, shell.StatusRect.top - 1);
    SelectObject(dc, oldPen);
    DrawStatusLine(shell, dc, shell.StatusText);
  }
  EndPaint(window, &ps);
}

bool Convert(ShellState& shell, WindowHandle window) {
  shell.LineCount = 0;
  ShowLineCount(shell, window);
  const bool ok = shell.conversion.Convert(shell.SourcePath.c_str(), shell.TargetPath.c_str());
  if (ok) shell.Skipped += shell.conversion.Skipped();
  shell.LineCount = -1;
  return ok;
}

std::string DirectoryOf(const std::string& path) {
  std::string directory, name;
  SplitPath(path, directory, name);
  return directory;
}

}  // namespace

void ShellHooks::Beep() {
  MessageBeep(0);
}
void ShellHooks::ShowMessage(const char* text) {
  ShowAlert(shell_.MainWindow, text, kLabelCancel, 0, 0, 1);
}
void ShellHooks::ShowWaitCursor() {
  dz::ShowWaitCursor();
}
void ShellHooks::ShowArrowCursor() {
  dz::ShowArrowCursor();
}
void ShellHooks::KeepCounterAlive(int32_t lineCount) {
  shell_.LineCount = lineCount;
  Message m;
  if (PeekMessage(&m, shell_.MainWindow, WM_TIMER, WM_TIMER, PM_REMOVE | PM_NOYIELD))
    ShowLineCount(shell_, shell_.MainWindow);
}

std::string StartDirectoryFor(const std::string& commandLine) {
  if (commandLine.empty()) return "c:\\";
  std::string directory = commandLine.substr(0, kMaxPathLength - 1);
  if (directory.back() != '\\') directory += '\\';
  return directory;
}

void DrawStatusLine(ShellState& shell, DeviceContext dc, const std::string& text) {
  FillRect(dc, shell.StatusRect, GetStockObject(LTGRAY_BRUSH));
  SetBkMode(dc, TRANSPARENT);
  shell.StatusText = text;
  TextOut(dc, shell.StatusPosition.x, shell.StatusPosition.y, shell.StatusText.c_str(), -1);
  DrawCounter(shell, dc);
}

void ShowLineCount(ShellState& shell, WindowHandle window) {
  const DeviceContext dc = GetDC(window);
  FillRect(dc, shell.CounterRect, GetStockObject(LTGRAY_BRUSH));
  SetBkMode(dc, TRANSPARENT);
  DrawCounter(shell, dc);
  ReleaseDC(window, dc);
}

void ConvertFileCommand(ShellState& shell, WindowHandle window) {
  SetStatus(shell, window, UiMessages[kMsgSelectSourceFile]);
  if (SelectFile(window, shell.SourceSelection, UiMessages[kMsgSourceFileTitle], "*.DXF",
                 kModeLoad) == 0) {
    SetStatus(shell, window, UiMessages[kMsgIdle]);
    return;
  }
  shell.SourcePath = shell.SourceSelection.Path;

  // The target dialog proposes the source's name, ending in ZRG, in the
  // target directory used last.
  std::string sourceDirectory, sourceName, targetDirectory, targetName;
  SplitPath(shell.SourcePath, sourceDirectory, sourceName);
  SplitPath(shell.TargetSelection.Path, targetDirectory, targetName);
  shell.TargetSelection.Path = targetDirectory + WithZrgEnding(sourceName);

  SetStatus(shell, window, UiMessages[kMsgSelectTargetFile]);
  if (SelectFile(window, shell.TargetSelection, UiMessages[kMsgTargetFileTitle], "*.ZRG",
                 kModeSave) == 0) {
    SetStatus(shell, window, UiMessages[kMsgIdle]);
    return;
  }
  shell.TargetPath = shell.TargetSelection.Path;
  SetStatus(shell, window, ConvertingText(shell.SourcePath, shell.TargetPath));
  shell.Skipped = 0;
  Convert(shell, window);  // a failure has been shown in its box already
  MessageBeep(0);
  SetStatus(shell, window, CompleteText(shell.Skipped));
}

void ConvertDirectoryCommand(ShellState& shell, WindowHandle window) {
  SetStatus(shell, window, UiMessages[kMsgSelectSourceDir]);
  if (SelectFile(window, shell.SourceSelection, UiMessages[kMsgSourceDirTitle], "*.*",
                 kModeDirectory) == 0) {
    SetStatus(shell, window, UiMessages[kMsgIdle]);
    return;
  }
  shell.SourceDirectory = DirectoryOf(shell.SourceSelection.Path);
  SetStatus(shell, window, UiMessages[kMsgSelectTargetDir]);
  if (SelectFile(window, shell.TargetSelection, UiMessages[kMsgTargetDirTitle], "*.*",
                 kModeDirectory) == 0) {
    SetStatus(shell, window, UiMessages[kMsgIdle]);
    return;
  }
  shell.TargetDirectory = DirectoryOf(shell.TargetSelection.Path);

  DosFindData found;
  shell.Skipped = 0;
  const std::string pattern = shell.SourceDirectory + "*.DXF";
  for (bool more = DosFindFirst(pattern.c_str(), &found); more; more = DosFindNext(&found)) {
    shell.SourcePath = shell.SourceDirectory + found.name;
    shell.TargetPath = shell.TargetDirectory + WithZrgEnding(found.name);
    SetStatus(shell, window, ConvertingText(shell.SourcePath, shell.TargetPath));
    if (!Convert(shell, window) &&
        ShowAlert(window, UiMessages[kMsgContinue], kLabelYes, kLabelNo, 0, 1) != kLabelYes)
      break;
  }
  MessageBeep(0);
  SetStatus(shell, window, CompleteText(shell.Skipped));
}

bool MAINABOUTBOXMANAGE(WindowHandle& previousFocus, WindowHandle dialog, MessageId message,
                        WParam wParam, LParam /*lParam*/) {
  switch (message) {
    case WM_INITDIALOG:
      CenterWindow(dialog);
      SetWindowText(dialog, kAboutTitle);
      previousFocus = SetFocus(dialog);
      return true;
    case WM_COMMAND: {
      const int id = static_cast<int>(wParam & 0xFFFF);
      if (id != IDOK && id != IDCANCEL) return false;
      SetFocus(previousFocus);
      EndDialog(dialog, id);
      return true;
    }
    default:
      return false;
  }
}

void ShowAbout(ShellState& /*shell*/, WindowHandle window) {
  WindowHandle previousFocus = kNoWindow;
  DialogBox("ABOUT", window, [&previousFocus](WindowHandle d, MessageId m, WParam w, LParam l) {
    return MAINABOUTBOXMANAGE(previousFocus, d, m, w, l);
  });
}

LResult MAINWNDPROC(ShellState& shell, WindowHandle window, MessageId message, WParam wParam,
                    LParam lParam) {
  switch (message) {
    case WM_PAINT:
      Paint(shell, window);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_COMMAND:
      switch (wParam & 0xFFFF) {
        case kCmdConvertFile:
          ConvertFileCommand(shell, window);
          return 0;
        case kCmdConvertDirectory:
          ConvertDirectoryCommand(shell, window);
          return 0;
        case kCmdAbout:
          ShowAbout(shell, window);
          return 0;
        case kCmdExit:
          DestroyWindow(window);
          return 0;
        default:
          return DefWindowProc(window, message, wParam, lParam);
      }
    case WM_TIMER:
      if (shell.conversion.BlockDepth() == 0) ShowLineCount(shell, window);
      return 0;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProc(window, message, wParam, lParam);
  }
}

int ShellMain(const char* commandLine, int showMode) {
  ShellState shell;
  return RunShell(shell, commandLine, showMode);
}

int RunShell(ShellState& shell, const char* commandLine, int showMode) {
  if (!ClaimSingleInstance(kModuleName)) return 0;
  RegisterResources(ShellResources());

  WindowClass wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.proc = [&shell](WindowHandle w, MessageId m, WParam wp, LParam lp) {
    return MAINWNDPROC(shell, w, m, wp, lp);
  };
  wc.icon = LoadIcon("IDI_CONVERT");
  wc.cursor = LoadCursor(IDC_ARROW);
  wc.background = 0;
  wc.menuName = "ConvertMenu";
  wc.className = kClassName;
  if (!RegisterClass(wc)) return 0;

  shell.Accelerators = LoadAccelerators("ConvertMenu");
  shell.MainWindow =
      CreateWindow(kClassName, kMainTitle, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, kNoWindow);
  if (shell.MainWindow == kNoWindow) return 0;
  SetTimer(shell.MainWindow, kTimerId, kTimerPeriodMs);
  if (showMode == SW_SHOWNORMAL || showMode == SW_SHOW || showMode == SW_SHOWMAXIMIZED ||
      showMode == SW_RESTORE)
    showMode = SW_SHOWMAXIMIZED;
  shell.StatusText = UiMessages[kMsgIdle];
  ShowWindow(shell.MainWindow, showMode);
  UpdateWindow(shell.MainWindow);

  shell.StartDirectory = StartDirectoryFor(commandLine);
  shell.SourcePath = shell.TargetPath = shell.StartDirectory;
  shell.SourceSelection = {shell.StartDirectory, shell.StartDirectory + "*.dxf", 0, 0};
  shell.TargetSelection = {shell.StartDirectory, shell.StartDirectory + "*.zrg", 0, 0};

  Message m;
  while (GetMessage(&m, kNoWindow, 0, 0)) {
    if (!TranslateAccelerator(shell.MainWindow, shell.Accelerators, &m)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
  // The layer may end the loop itself (no more scripted input); the window
  // goes with the state it uses.
  if (IsWindow(shell.MainWindow)) DestroyWindow(shell.MainWindow);
  return static_cast<int>(m.wParam);
}

}  // namespace dz
