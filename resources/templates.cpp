// The shell's dialog templates, menu and accelerators.
#include "resources/templates.h"

#include <cstring>

#include "resources/artwork.h"

namespace dz {
namespace {

using K = ControlKind;

constexpr std::uint32_t kButton = BS_PUSHBUTTON | WS_TABSTOP;
constexpr std::uint32_t kDefault = BS_DEFPUSHBUTTON | WS_TABSTOP;
constexpr std::uint32_t kText = SS_CENTER | SS_NOPREFIX;
constexpr std::uint32_t kList = LBS_SORT | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP;

// The alert boxes: an exclamation sign on each side, the text in the middle,
// one to three buttons below. Short boxes have a text area 30 units high,
// tall boxes 46.
constexpr ControlTemplate kAlert1[] = {
    {K::Icon, -1, "IDI_EXCLAIM", 2, 20, 16, 16, 0},
    {K::Icon, -1, "IDI_EXCLAIM", 162, 20, 16, 16, 0},
    {K::Static, 28, "", 20, 4, 140, 46, kText},
    {K::PushButton, 7, "", 70, 54, 40, 12, kButton},
};
constexpr ControlTemplate kAlert2[] = {
    {K::Icon, -1, "IDI_EXCLAIM", 2, 20, 16, 16, 0},
    {K::Icon, -1, "IDI_EXCLAIM", 162, 20, 16, 16, 0},
    {K::Static, 28, "", 20, 4, 140, 46, kText},
    {K::PushButton, 7, "", 48, 54, 40, 12, kButton},
    {K::PushButton, 8, "", 92, 54, 40, 12, kButton},
};
constexpr ControlTemplate kAlert3[] = {
    {K::Icon, -1, "IDI_EXCLAIM", 2, 20, 16, 16, 0},
    {K::Icon, -1, "IDI_EXCLAIM", 162, 20, 16, 16, 0},
    {K::Static, 28, "", 20, 4, 140, 46, kText},
    {K::PushButton, 7, "", 26, 54, 40, 12, kButton},
    {K::PushButton, 8, "", 70, 54, 40, 12, kButton},
    {K::PushButton, 9, "", 114, 54, 40, 12, kButton},
};
constexpr ControlTemplate kAlert4[] = {
    {K::Icon, -1, "IDI_EXCLAIM", 2, 12, 16, 16, 0},
    {K::Icon, -1, "IDI_EXCLAIM", 162, 12, 16, 16, 0},
    {K::Static, 28, "", 20, 4, 140, 30, kText},
    {K::PushButton, 7, "", 70, 38, 40, 12, kButton},
};
constexpr ControlTemplate kAlert5[] = {
    {K::Icon, -1, "IDI_EXCLAIM", 2, 12, 16, 16, 0},
    {K::Icon, -1, "IDI_EXCLAIM", 162, 12, 16, 16, 0},
    {K::Static, 28, "", 20, 4, 140, 30, kText},
    {K::PushButton, 7, "", 48, 38, 40, 12, kButton},
    {K::PushButton, 8, "", 92, 38, 40, 12, kButton},
};
constexpr ControlTemplate kAlert6[] = {
    {K::Icon, -1, "IDI_EXCLAIM", 2, 12, 16, 16, 0},
    {K::Icon, -1, "IDI_EXCLAIM", 162, 12, 16, 16, 0},
    {K::Static, 28, "", 20, 4, 140, 30, kText},
    {K::PushButton, 7, "", 26, 38, 40, 12, kButton},
    {K::PushButton, 8, "", 70, 38, 40, 12, kButton},
    {K::PushButton, 9, "", 114, 38, 40, 12, kButton},
};

constexpr ControlTemplate kAbout[] = {
    {K::Icon, -1, "IDI_CONVERT", 72, 4, 16, 16, 0},
    {K::Static, -1, kAboutMakerLine, 2, 22, 156, 10, SS_CENTER},
    {K::Static, -1, "Authors:", 10, 38, 36, 10, SS_RIGHT},
    {K::Static, -1, kAboutAuthors, 48, 38, 96, 18, SS_CENTER},
    {K::PushButton, 1, "&OK", 60, 62, 40, 12, kDefault},
};

constexpr ControlTemplate kFileSelect[] = {
    {K::Icon, -1, "IDI_DISKETTE", 156, 66, 16, 16, 0},
    {K::Static, -1, "Path:", 0, 2, 20, 10, SS_RIGHT},
    // Typed letters keep their case: on Linux it is part of the name.
    {K::Edit, 14, "", 4, 16, 66, 14, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
    {K::Static, 15, "", 22, 2, 166, 10, SS_LEFT | SS_NOPREFIX},
    {K::ListBox, 10, "", 4, 34, 67, 97, kList},
    {K::ListBox, 11, "", 78, 50, 61, 81, kList},
    {K::PushButton, 1, "&OK", 144, 102, 40, 12, kDefault},
    {K::PushButton, 2, "&Cancel", 144, 118, 40, 12, kButton},
    {K::PushButton, 22, "&Info...", 78, 34, 26, 12, kButton},
    {K::PushButton, 18, "S&tandard", 108, 34, 36, 12, kButton},
    {K::PushButton, 19, "C&urrent", 148, 34, 36, 12, kButton},
    {K::GroupBox, -1, "Extension", 78, 12, 106, 18, 0},
    {K::RadioButton, 20, "*.HLQ", 120, 18, 34, 10, WS_TABSTOP | WS_GROUP},
    {K::RadioButton, 21, "*.*", 156, 18, 25, 10, 0},
};

constexpr ControlTemplate kFileInfo[] = {
    {K::Static, -1, "Name:", 4, 4, 35, 10, SS_RIGHT},
    {K::Static, 23, "...", 44, 4, 134, 10, SS_LEFT | SS_NOPREFIX},
    {K::Static, -1, "Length:", 4, 18, 35, 10, SS_RIGHT},
    {K::Static, 24, "...", 44, 18, 134, 10, SS_LEFT},
    {K::Static, -1, "Date:", 4, 28, 35, 10, SS_RIGHT},
    {K::Static, 25, "...", 44, 28, 134, 9, SS_LEFT},
    {K::Static, -1, "Time:", 4, 38, 35, 10, SS_RIGHT},
    {K::Static, 26, "...", 44, 38, 134, 10, SS_LEFT},
    {K::PushButton, 1, "&OK", 70, 52, 40, 12, kDefault},
};

// The small box shown while a conversion runs: which drawing, and a button
// that stops it.
constexpr ControlTemplate kProgress[] = {
    {K::Static, kIdProgressName, "", 4, 6, 152, 10, kText},
    {K::PushButton, kIdProgressStop, "&Stop", 60, 22, 40, 12, kDefault},
};

constexpr std::uint32_t kBox = WS_POPUP | WS_CAPTION;

const DialogTemplate kDialogs[] = {
    {"ALERTBOX1", kBox, 0, 0, 180, 70, "Message", kAlert1},
    {"ALERTBOX2", kBox, 0, 0, 180, 70, "Message", kAlert2},
    {"ALERTBOX3", kBox, 0, 0, 180, 70, "Message", kAlert3},
    {"ALERTBOX4", kBox, 0, 0, 180, 54, "Message", kAlert4},
    {"ALERTBOX5", kBox, 0, 0, 180, 54, "Message", kAlert5},
    {"ALERTBOX6", kBox, 0, 0, 180, 54, "Message", kAlert6},
    {"ABOUT", kBox, 70, 62, 160, 78, "Title", kAbout},
    {"FILESELECT", kBox, 96, 71, 188, 134, "File selection box", kFileSelect},
    {"FILEINFO", kBox, 54, 47, 180, 68, "File info", kFileInfo},
    {"PROGRESS", kBox, 0, 0, 160, 40, "Converting", kProgress},
};

constexpr MenuItemTemplate kFileMenu[] = {
    {"Convert &file...\tF2", kCmdConvertFile},
    {"Convert &directory...\tF3", kCmdConvertDirectory},
    {nullptr, 0},
    {"&About converter...", kCmdAbout},
    {nullptr, 0},
    {"E&xit\tAlt+F4", kCmdExit},
};
constexpr MenuPopupTemplate kPopups[] = {{"&File", kFileMenu}};
const MenuTemplate kMenus[] = {{"ConvertMenu", kPopups}};

constexpr Accelerator kAccelerators[] = {
    {VK_F2, 0, kCmdConvertFile},
    {VK_F3, 0, kCmdConvertDirectory},
};
const AcceleratorTable kAcceleratorTables[] = {{"ConvertMenu", kAccelerators}};

}  // namespace

const ResourceTable kResources{kShellIcons, kShellBitmaps, kDialogs, kMenus, kAcceleratorTables};

const ResourceTable& ShellResources() {
  return kResources;
}

const DialogTemplate* FindShellDialog(const char* name) {
  for (const DialogTemplate& d : kDialogs)
    if (std::strcmp(d.name, name) == 0) return &d;
  return nullptr;
}

}  // namespace dz
