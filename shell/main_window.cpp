// The main window and its commands.
#include "shell/main_window.h"

#include <sys/stat.h>

#include <algorithm>

#include "resources/templates.h"
#include "shell/alert_box.h"
#include "shell/dos_paths.h"
#include "shell/shell_texts.h"
#include "shell/while_converting.h"

namespace dz {
namespace {

constexpr const char* kClassName = "ConvertWClass";

void SetStatus(ShellState& shell, WindowHandle window, const std::string& text) {
  const DeviceContext dc = GetDC(window);
  DrawStatusLine(shell, dc, text);
  ReleaseDC(window, dc);
}

std::string CounterText(const ShellState& shell) {
  return shell.LineCount < 0 ? std::string() : FormatLineCount(shell.LineCount);
}

// Draws the counter on a cleared counter area.
void DrawCounter(ShellState& shell, DeviceContext dc) {
  shell.CounterShown = CounterText(shell);
  if (!shell.CounterShown.empty())
    TextOut(dc, shell.CounterPosition.x, shell.CounterPosition.y, shell.CounterShown.c_str(), -1);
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

std::string NameOf(const std::string& path) {
  const std::size_t at = path.find_last_of("\\/:");
  return at == std::string::npos ? path : path.substr(at + 1);
}

bool Convert(ShellState& shell, WindowHandle window) {
  shell.LineCount = 0;
  ShowLineCount(shell, window);
  StartConverting(shell, NameOf(shell.SourcePath));
  const bool ok = shell.conversion.Convert(shell.SourcePath.c_str(), shell.TargetPath.c_str());
  shell.LineCount = -1;
  return ok;
}

// The end of a conversion command: the beep, and the status line saying how
// it ended.
void FinishCommand(ShellState& shell, WindowHandle window) {
  StopConverting(shell);
  MessageBeep(0);
  SetStatus(shell, window, shell.StopRequested ? kStatusStopped : UiMessages[kMsgComplete]);
}

// What the user asked for while a conversion ran, and could not have then.
void EndOfCommand(ShellState& shell, WindowHandle window) {
  if (shell.QuitWhenDone) {
    shell.QuitWhenDone = false;
    PostQuitMessage(shell.QuitCode);
  }
  if (shell.CloseWhenDone) {
    shell.CloseWhenDone = false;
    DestroyWindow(window);
  }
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
  // A run the user stopped ends with a message of its own; the status line
  // says it instead.
  if (shell_.StopRequested) return;
  HideProgressBox(shell_);
  ShowAlert(shell_.MainWindow, text, kLabelCancel, 0, 0, 1);
}
void ShellHooks::ShowWaitCursor() {
  dz::ShowWaitCursor();
}
void ShellHooks::ShowArrowCursor() {
  dz::ShowArrowCursor();
}
// The counter is drawn by the timer, which the window's serving below lets
// through.
void ShellHooks::KeepCounterAlive(int32_t lineCount) {
  shell_.LineCount = lineCount;
}
bool ShellHooks::StopRequested() {
  ServeWhileConverting(shell_);
  return shell_.StopRequested;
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
  // The timer calls this five times a second: an area that already shows
  // the right text is left alone, so an idle program draws nothing.
  if (CounterText(shell) == shell.CounterShown) return;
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
  ConvertChosenSource(shell, window);
}

void ConvertGivenFiles(ShellState& shell, WindowHandle window) {
  while (!shell.PendingFiles.empty() && IsWindow(window)) {
    // The file given is the source chosen: the source dialog shows it next
    // time, and only the target is asked for.
    shell.SourceSelection.Path = shell.PendingFiles.front();
    shell.PendingFiles.erase(shell.PendingFiles.begin());
    ConvertChosenSource(shell, window);
    EndOfCommand(shell, window);
  }
}

void ConvertChosenSource(ShellState& shell, WindowHandle window) {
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
  Convert(shell, window);  // a failure has been shown in its box already
  FinishCommand(shell, window);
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
  const std::string pattern = shell.SourceDirectory + "*.DXF";
  // Two drawings of one target (A.DXF and A.dxf both give A.ZRG): the
  // second would replace what the first has just given; the user is asked.
  std::vector<std::string> written;
  for (bool more = DosFindFirst(pattern.c_str(), &found); more; more = DosFindNext(&found)) {
    shell.SourcePath = shell.SourceDirectory + found.name;
    shell.TargetPath = shell.TargetDirectory + WithZrgEnding(found.name);
    const bool again = std::find(written.begin(), written.end(), shell.TargetPath) != written.end();
    if (again && FileMessage(window, shell.TargetPath.c_str(), 2) == kLabelCancel) continue;
    written.push_back(shell.TargetPath);
    SetStatus(shell, window, ConvertingText(shell.SourcePath, shell.TargetPath));
    if (Convert(shell, window)) continue;
    // Stopped: the whole command ends, without the question.
    if (shell.StopRequested ||
        ShowAlert(window, UiMessages[kMsgContinue], kLabelYes, kLabelNo, 0, 1) != kLabelYes)
      break;
  }
  FinishCommand(shell, window);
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
        case kCmdConvertDirectory:
        case kCmdAbout:
        case kCmdConvertGiven: {
          // One command at a time: one that arrives while another runs (a
          // later start's files, say) waits until it has ended.
          if (shell.InCommand) return 0;
          shell.InCommand = true;
          const auto id = wParam & 0xFFFF;
          if (id == kCmdConvertFile) ConvertFileCommand(shell, window);
          if (id == kCmdConvertDirectory) ConvertDirectoryCommand(shell, window);
          if (id == kCmdAbout) ShowAbout(shell, window);
          if (id == kCmdConvertGiven) ConvertGivenFiles(shell, window);
          shell.InCommand = false;
          EndOfCommand(shell, window);
          if (!shell.PendingFiles.empty() && IsWindow(window))
            PostMessage(window, WM_COMMAND, kCmdConvertGiven, 0);
          return 0;
        }
        case kCmdExit:
          DestroyWindow(window);
          return 0;
        default:
          return DefWindowProc(window, message, wParam, lParam);
      }
    case WM_TIMER:
      if (shell.conversion.BlockDepth() == 0) ShowLineCount(shell, window);
      return 0;
    case WM_OPENREQUEST:
      // A later start of the program raised this window and handed over
      // its files.
      for (const std::string& native : TakeOpenRequests()) {
        std::string dos;
        struct stat st;
        if (::stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            DosPathFromNative(native.c_str(), &dos))
          shell.PendingFiles.push_back(dos);
      }
      if (!shell.PendingFiles.empty()) PostMessage(window, WM_COMMAND, kCmdConvertGiven, 0);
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

int ShellMain(const ShellStart& start, int showMode, bool* otherInstance) {
  ShellState shell;
  const int code = RunShell(shell, start, showMode);
  if (otherInstance) *otherInstance = shell.RaisedOtherInstance;
  return code;
}

int RunShell(ShellState& shell, const char* commandLine, int showMode) {
  return RunShell(shell, ShellStart{commandLine ? commandLine : "", {}}, showMode);
}

int RunShell(ShellState& shell, const ShellStart& start, int showMode) {
  if (!ClaimSingleInstance(kModuleName)) {
    // The program runs already: its window comes forward and converts the
    // files given here.
    std::vector<std::string> natives;
    for (const std::string& file : start.files) {
      std::string native;
      if (NativePath(file.c_str(), &native)) natives.push_back(native);
    }
    shell.RaisedOtherInstance = ActivateOtherInstance(natives);
    return 0;
  }
  const char* commandLine = start.directory.c_str();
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
  PublishInstanceWindow(shell.MainWindow);
  shell.PendingFiles = start.files;
  if (!shell.PendingFiles.empty()) PostMessage(shell.MainWindow, WM_COMMAND, kCmdConvertGiven, 0);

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
