// The demo dialog: every control kind, with a log of what it was told.
#include "tools/platform_demo/demo_dialog.h"

#include <cstdio>

namespace dz {
namespace {

const char* const kExclaimRows[] = {
    "................................", "..............0000..............",
    ".............0eeee0.............", "............0eeeeee0............",
    "............0eeeeee0............", "...........0eeeeeeee0...........",
    "...........0eee00eee0...........", "..........0eeee00eeee0..........",
    "..........0eeee00eeee0..........", ".........0eeeee00eeeee0.........",
    ".........0eeeee00eeeee0.........", "........0eeeeee00eeeeee0........",
    "........0eeeeee00eeeeee0........", ".......0eeeeeee00eeeeeee0.......",
    ".......0eeeeeee00eeeeeee0.......", "......0eeeeeeee00eeeeeeee0......",
    "......0eeeeeeee00eeeeeeee0......", ".....0eeeeeeeee00eeeeeeeee0.....",
    ".....0eeeeeeeeeeeeeeeeeeee0.....", "....0eeeeeeeeeeeeeeeeeeeeee0....",
    "....0eeeeeeeeee00eeeeeeeeee0....", "...0eeeeeeeeeee00eeeeeeeeeee0...",
    "...0eeeeeeeeeeeeeeeeeeeeeeee0...", "..0eeeeeeeeeeeeeeeeeeeeeeeeee0..",
    "..00000000000000000000000000000.", "................................",
    "................................", "................................",
    "................................", "................................",
    "................................", "................................"};

constexpr IconImage kIcons[] = {{"DEMO_EXCLAIM", 32, 32, kExclaimRows}};

constexpr ControlTemplate kDemoControls[] = {
    {ControlKind::Static, -1, "&Name:", 4, 4, 30, 10, SS_RIGHT},
    {ControlKind::Edit, kDemoName, "", 38, 3, 80, 14, WS_BORDER | WS_TABSTOP | ES_LOWERCASE},
    {ControlKind::Static, -1, "Left text", 4, 22, 60, 10, SS_LEFT},
    {ControlKind::Static, -1, "Centred", 4, 32, 60, 10, SS_CENTER},
    {ControlKind::Static, -1, "Right text", 4, 42, 60, 10, SS_RIGHT},
    {ControlKind::Icon, -1, "DEMO_EXCLAIM", 130, 4, 16, 16, 0},
    {ControlKind::ListBox, kDemoList, "", 4, 56, 70, 60,
     LBS_SORT | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP},
    {ControlKind::GroupBox, -1, "Extension", 80, 56, 100, 20, 0},
    {ControlKind::RadioButton, kDemoFirstRadio, "*.&DXF", 86, 63, 40, 10, WS_TABSTOP | WS_GROUP},
    {ControlKind::RadioButton, kDemoSecondRadio, "*.*", 130, 63, 40, 10, 0},
    {ControlKind::PushButton, kDemoNested, "N&ested...", 80, 84, 50, 12, WS_TABSTOP | WS_GROUP},
    {ControlKind::PushButton, IDOK, "&OK", 136, 84, 40, 12, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlKind::PushButton, IDCANCEL, "&Cancel", 136, 100, 40, 12, WS_TABSTOP},
    {ControlKind::Static, kDemoStatus, "", 80, 118, 100, 10, SS_LEFT | SS_NOPREFIX},
};

constexpr ControlTemplate kNestedControls[] = {
    {ControlKind::Icon, -1, "DEMO_EXCLAIM", 2, 12, 16, 16, 0},
    {ControlKind::Static, 28, "Nested box:\nchoose one", 20, 4, 100, 20, SS_CENTER},
    {ControlKind::PushButton, 7, "&Yes", 20, 34, 40, 12, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlKind::PushButton, 8, "&No", 70, 34, 40, 12, WS_TABSTOP},
};

constexpr DialogTemplate kDialogs[] = {
    {"DEMO", WS_POPUP | WS_CAPTION | WS_SYSMENU, 20, 20, 184, 132, "Demo dialog \xB7 \xAE",
     kDemoControls},
    {"NESTED", WS_POPUP | WS_CAPTION, 40, 40, 130, 52, "Message", kNestedControls},
};

constexpr MenuItemTemplate kFileItems[] = {
    {"&Open demo dialog...\tF2", 100},
    {nullptr, 0},
    {"E&xit\tAlt+F4", 103},
};
constexpr MenuPopupTemplate kPopups[] = {{"&File", kFileItems}};
constexpr MenuTemplate kMenus[] = {{"DemoMenu", kPopups}};
constexpr Accelerator kAccelEntries[] = {{VK_F2, 0, 100}};
constexpr AcceleratorTable kAccels[] = {{"DemoMenu", kAccelEntries}};

const char* const kFruit[] = {"pear",   "Apple", "banana", "cherry",   "date",  "elderberry",
                              "fig",    "grape", "kiwi",   "lemon",    "mango", "nectarine",
                              "orange", "plum",  "quince", "raspberry"};

void Log(WindowHandle dialog, DemoLog* log, std::string event) {
  SetDlgItemText(dialog, kDemoStatus, event.c_str());
  log->events.push_back(std::move(event));
}

}  // namespace

const ResourceTable& DemoResources() {
  static const ResourceTable table{kIcons, {}, kDialogs, kMenus, kAccels};
  return table;
}

int RunDemoDialog(WindowHandle owner, DemoLog* log) {
  return DialogBox(
      "DEMO", owner,
      [log](WindowHandle dialog, MessageId message, WParam wParam, LParam lParam) -> bool {
        switch (message) {
          case WM_INITDIALOG:
            for (const char* f : kFruit)
              SendDlgItemMessage(dialog, kDemoList, LB_ADDSTRING, 0, reinterpret_cast<LParam>(f));
            CheckRadioButton(dialog, kDemoFirstRadio, kDemoSecondRadio, kDemoFirstRadio);
            SetFocus(GetDlgItem(dialog, kDemoName));
            log->events.push_back("init");
            return false;
          case WM_COMMAND: {
            int id = static_cast<int>(wParam);
            int code = HighWord(lParam);
            char text[64];
            std::snprintf(text, sizeof text, "command %d %d", id, code);
            Log(dialog, log, text);
            if (id == IDOK || id == IDCANCEL) {
              log->nameAtEnd = DlgItemText(dialog, kDemoName);
              if (id == IDOK && !log->pngPath.empty()) SaveWindowPng(dialog, log->pngPath.c_str());
              EndDialog(dialog, id);
            } else if (id == kDemoNested) {
              log->nestedResult =
                  DialogBox("NESTED", dialog, [](WindowHandle box, MessageId m, WParam w, LParam) {
                    if (m == WM_INITDIALOG) return true;
                    if (m == WM_COMMAND && (w == 7 || w == 8)) {
                      EndDialog(box, static_cast<int>(w));
                      return true;
                    }
                    return false;
                  });
            }
            return true;
          }
          default:
            return false;
        }
      });
}

}  // namespace dz
