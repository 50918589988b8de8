// The desktop program: start-up, the main window ConvertWClass with its menu,
// status line and line counter, the commands Convert file, Convert
// directory, About and Exit.
#pragma once

#include <cstdint>
#include <string>

#include "core/hooks.h"
#include "platform/window.h"
#include "shell/file_dialogs.h"
#include "shell/shell_run.h"

namespace dz {

struct ShellState;

// The conversion's calls into the window: beep, the alert box with
// "&Cancel", the cursors, and the line counter kept alive by the timer.
class ShellHooks final : public Hooks {
 public:
  explicit ShellHooks(ShellState& shell) : shell_(shell) {}
  void Beep() override;
  void ShowMessage(const char* text) override;
  void ShowWaitCursor() override;
  void ShowArrowCursor() override;
  void KeepCounterAlive(int32_t lineCount) override;

 private:
  ShellState& shell_;
};

struct ShellState {
  ShellState() : hooks(*this), conversion(hooks) {}

  WindowHandle MainWindow = kNoWindow;
  AccelHandle Accelerators = nullptr;
  std::string StartDirectory;
  std::string StatusText;
  FileSelection SourceSelection;
  FileSelection TargetSelection;
  std::string SourceDirectory;
  std::string TargetDirectory;
  std::string SourcePath;
  std::string TargetPath;
  Rect StatusRect;
  Rect CounterRect;
  ScreenPoint StatusPosition;
  ScreenPoint CounterPosition;
  int32_t LineCount = -1;  // -1 outside a conversion: no counter is shown
  uint64_t Skipped = 0;    // entities the command's conversions skipped

  ShellHooks hooks;
  ShellConversion conversion;
};

inline constexpr const char* kModuleName = "DXF_ZRG";
inline constexpr const char* kMainTitle = "Marbelundique\xAE DXF-->ZRG";
inline constexpr const char* kAboutTitle = "Marbelundique\xAE DXF-->ZRG \xB7 Version 1.30";
inline constexpr unsigned kTimerId = 32123;
inline constexpr unsigned kTimerPeriodMs = 200;

// The program: refuses a second instance, builds the main window, runs the
// message loop and returns the exit code. The window system must have been
// started; commandLine is the start directory in DOS form, or empty.
int ShellMain(const char* commandLine, int showMode);
// The same on a given state, which a test can look into from its steps.
int RunShell(ShellState& shell, const char* commandLine, int showMode);

// The start directory for a command line: "c:\" when empty, otherwise the
// line with a closing backslash.
std::string StartDirectoryFor(const std::string& commandLine);

LResult MAINWNDPROC(ShellState& shell, WindowHandle window, MessageId message, WParam wParam,
                    LParam lParam);
void ConvertFileCommand(ShellState& shell, WindowHandle window);
void ConvertDirectoryCommand(ShellState& shell, WindowHandle window);
void ShowAbout(ShellState& shell, WindowHandle window);
bool MAINABOUTBOXMANAGE(WindowHandle& previousFocus, WindowHandle dialog, MessageId message,
                        WParam wParam, LParam lParam);
void DrawStatusLine(ShellState& shell, DeviceContext dc, const std::string& text);
void ShowLineCount(ShellState& shell, WindowHandle window);

}  // namespace dz
