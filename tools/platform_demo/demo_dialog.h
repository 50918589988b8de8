// A dialog with every kind of control of the window layer, for trying the
// layer by hand (platform_demo) and for driving it in tests.
#pragma once

#include <string>
#include <vector>

#include "platform/window.h"

namespace dz {

// Control ids of the demo dialog.
inline constexpr int kDemoName = 14;    // edit field, lower case
inline constexpr int kDemoList = 10;    // sorted list box that notifies
inline constexpr int kDemoNested = 30;  // push button: opens the nested dialog
inline constexpr int kDemoFirstRadio = 20;
inline constexpr int kDemoSecondRadio = 21;
inline constexpr int kDemoStatus = 15;  // static text showing the last event

// What the demo dialog saw, in order: "command 10 1", "init", ...
struct DemoLog {
  std::vector<std::string> events;
  std::string nameAtEnd;  // the edit field's text when the dialog ended
  int nestedResult = 0;   // what the nested dialog returned last
  std::string pngPath;    // when set, the dialog saves its picture here on OK
};

// The icons, dialogs ("DEMO", "NESTED"), menu and accelerators ("DemoMenu").
const ResourceTable& DemoResources();

// Runs the demo dialog modally and returns its result (1 OK, 2 Cancel).
int RunDemoDialog(WindowHandle owner, DemoLog* log);

}  // namespace dz
