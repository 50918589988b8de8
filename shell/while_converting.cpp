// The window while a conversion runs: paint and timer served, input dropped,
// Escape and the progress box's "Stop".
#include "shell/while_converting.h"

#include "resources/templates.h"
#include "shell/alert_box.h"
#include "shell/main_window.h"

namespace dz {
namespace {

bool IsInput(MessageId m) {
  return (m >= WM_KEYDOWN && m <= WM_SYSCHAR) || (m >= WM_MOUSEMOVE && m <= WM_LBUTTONDBLCLK);
}

bool InWindow(WindowHandle top, WindowHandle window) {
  return top != kNoWindow && (window == top || IsChild(top, window));
}

// A close of the main window while converting: the conversion stops, and the
// window closes once the command has ended.
void StopAndClose(ShellState& shell) {
  shell.StopRequested = true;
  shell.CloseWhenDone = true;
}

bool PROGRESSBOX(ShellState& shell, WindowHandle dialog, MessageId message, WParam wParam) {
  switch (message) {
    case WM_INITDIALOG:
      CenterWindow(dialog);
      SetDlgItemText(dialog, kIdProgressName, shell.ProgressName.c_str());
      return true;
    case WM_COMMAND:
      // The button, Escape, or the window manager's close.
      if ((wParam & 0xFFFF) != kIdProgressStop) return false;
      shell.StopRequested = true;
      return true;
    default:
      return false;
  }
}

// One message taken while converting. Only what keeps the windows drawn and
// the counter moving runs; input to the box works the box; everything else
// is dropped.
void Serve(ShellState& shell, Message& m, bool converting) {
  switch (m.message) {
    case WM_PAINT:
    case WM_TIMER:
    case WM_OPENREQUEST:  // noted now, converted after this command
      DispatchMessage(&m);
      return;
    case WM_QUIT:
      shell.StopRequested = true;
      shell.QuitWhenDone = true;
      shell.QuitCode = static_cast<int>(m.wParam);
      return;
    case WM_SYSCOMMAND:
      if (m.window == shell.MainWindow && (m.wParam & 0xFFF0) == SC_CLOSE) StopAndClose(shell);
      return;
    default:
      break;
  }
  if (!converting) return;
  const bool input = IsInput(m.message);
  if (input && m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) {
    shell.StopRequested = true;
    return;
  }
  if (input && m.message == WM_SYSKEYDOWN && m.wParam == VK_F4 &&
      InWindow(shell.MainWindow, m.window)) {
    StopAndClose(shell);
    return;
  }
  if (!InWindow(shell.ProgressBox, m.window)) return;
  if (IsDialogMessage(shell.ProgressBox, &m)) return;
  TranslateMessage(&m);
  DispatchMessage(&m);
}

void ServeAll(ShellState& shell, bool converting) {
  Message m;
  while (PeekMessage(&m, kNoWindow, 0, 0, PM_REMOVE)) Serve(shell, m, converting);
}

}  // namespace

void StartConverting(ShellState& shell, const std::string& sourceName) {
  if (!shell.Converting) {
    shell.Converting = true;
    shell.StopRequested = false;
  }
  shell.ProgressName = sourceName;
  shell.ConvertStart = shell.LastServed = GetTickCount();
  if (shell.ProgressBox != kNoWindow) {
    SetDlgItemText(shell.ProgressBox, kIdProgressName, sourceName.c_str());
    ShowWindow(shell.ProgressBox, SW_SHOW);
  }
}

void ServeWhileConverting(ShellState& shell) {
  // Called every 32 lines; the clock is read at every eighth call only,
  // which still finds each moment to serve within a fraction of a
  // millisecond and keeps the reading off the conversion's time.
  if (!shell.Converting || (++shell.ServeCalls & 7) != 0) return;
  const std::uint32_t now = GetTickCount();
  if (now - shell.LastServed < kServeEveryMs) return;
  shell.LastServed = now;
  if (shell.ProgressBox == kNoWindow && now - shell.ConvertStart >= kProgressBoxDelayMs)
    shell.ProgressBox = CreateDialog("PROGRESS", shell.MainWindow,
                                     [&shell](WindowHandle d, MessageId m, WParam w, LParam) {
                                       return PROGRESSBOX(shell, d, m, w);
                                     });
  ServeAll(shell, true);
}

void HideProgressBox(ShellState& shell) {
  if (shell.ProgressBox != kNoWindow) ShowWindow(shell.ProgressBox, SW_HIDE);
}

void StopConverting(ShellState& shell) {
  if (!shell.Converting) return;
  shell.Converting = false;
  if (shell.ProgressBox != kNoWindow) DestroyWindow(shell.ProgressBox);
  shell.ProgressBox = kNoWindow;
  // What was clicked or typed in the last moments of the conversion goes
  // too; the window is drawn again where the box was.
  ServeAll(shell, false);
}

}  // namespace dz
