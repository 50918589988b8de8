// The desktop program: start-up, the main window ConvertWClass with its menu,
// status line and line counter, the commands Convert file, Convert
// directory, About and Exit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/hooks.h"
#include "platform/window.h"
#include "shell/file_dialogs.h"
#include "shell/shell_run.h"

namespace dz {

struct ShellState;

// The conversion's calls into the window: beep, the alert box with
// "&Cancel", the cursors, the line counter kept alive by the timer, and the
// window served while the conversion runs (see while_converting.h).
class ShellHooks final : public Hooks {
 public:
  explicit ShellHooks(ShellState& shell) : shell_(shell) {}
  void Beep() override;
  void ShowMessage(const char* text) override;
  void ShowWaitCursor() override;
  void ShowArrowCursor() override;
  void KeepCounterAlive(int32_t lineCount) override;
  bool StopRequested() override;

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
  // What the counter area shows now ("" when clear), so that the timer
  // redraws it only when that changes.
  std::string CounterShown;

  // While a command converts (see while_converting.h).
  bool Converting = false;
  bool StopRequested = false;  // the user stopped it: the run ends, and the command with it
  bool CloseWhenDone = false;  // the window was closed meanwhile
  bool QuitWhenDone = false;
  int QuitCode = 0;
  std::uint32_t ConvertStart = 0;
  std::uint32_t LastServed = 0;
  std::uint32_t ServeCalls = 0;
  WindowHandle ProgressBox = kNoWindow;
  std::string ProgressName;

  // A command (a dialog, a conversion) is running: commands that arrive
  // meanwhile wait for its end.
  bool InCommand = false;
  // DXF files to convert one after the other, each after its target has
  // been chosen: from the command line, or from later starts (DOS paths).
  std::vector<std::string> PendingFiles;
  // This start found the program running and raised its window instead.
  bool RaisedOtherInstance = false;

  ShellHooks hooks;
  ShellConversion conversion;
};

inline constexpr const char* kModuleName = "DXF_ZRG";
inline constexpr const char* kMainTitle = "Marbelundique\xAE DXF-->ZRG";
inline constexpr const char* kAboutTitle = "Marbelundique\xAE DXF-->ZRG \xB7 Version 1.30";
inline constexpr unsigned kTimerId = 32123;
inline constexpr unsigned kTimerPeriodMs = 200;

// What the program is started with: the start directory for the file
// selections in DOS form (empty: c:\), and DXF files to convert (DOS paths).
struct ShellStart {
  std::string directory;
  std::vector<std::string> files;
};

// The program: hands a second start over to the running one (its window is
// raised, the files are converted there), builds the main window, runs the
// message loop and returns the exit code. The window system must have been
// started. otherInstance tells that the program was running already.
int ShellMain(const ShellStart& start, int showMode, bool* otherInstance);
// The same on a given state, which a test can look into from its steps.
int RunShell(ShellState& shell, const ShellStart& start, int showMode);
// With a start directory alone (DOS form, or empty).
int RunShell(ShellState& shell, const char* commandLine, int showMode);

// The start directory for a command line: "c:\" when empty, otherwise the
// line with a closing backslash.
std::string StartDirectoryFor(const std::string& commandLine);

LResult MAINWNDPROC(ShellState& shell, WindowHandle window, MessageId message, WParam wParam,
                    LParam lParam);
void ConvertFileCommand(ShellState& shell, WindowHandle window);
// Convert file from its second step: the source is SourceSelection's path.
void ConvertChosenSource(ShellState& shell, WindowHandle window);
// Convert file for each of PendingFiles in turn.
void ConvertGivenFiles(ShellState& shell, WindowHandle window);
void ConvertDirectoryCommand(ShellState& shell, WindowHandle window);
void ShowAbout(ShellState& shell, WindowHandle window);
bool MAINABOUTBOXMANAGE(WindowHandle& previousFocus, WindowHandle dialog, MessageId message,
                        WParam wParam, LParam lParam);
void DrawStatusLine(ShellState& shell, DeviceContext dc, const std::string& text);
void ShowLineCount(ShellState& shell, WindowHandle window);

}  // namespace dz
