// The shell's dialog templates, menu and accelerators.
#include "resources/templates.h"

namespace dz {
namespace {

using K = ControlKind;

// The alert boxes: an exclamation sign on each side, the text in the middle,
// one to three buttons below. Short boxes have a text area 30 units high,
// tall boxes 46.
constexpr ControlTemplate kAlert1[] = {
    {K::Icon, -1, "IDI_EXCLAIM", 2, 20, 16, 16},
    {K::Icon, -1, "IDI_EXCLAIM", 162, 20, 16, 16},
    {K::StaticCentre, 28, "", 20, 4, 140, 46},
    {K::PushButton, 7, "", 70, 54, 40, 12},
};
constexpr ControlTemplate kAlert2[] = {
    {K::Icon, -1, "IDI_EXCLAIM", 2, 20, 16, 16}, {K::Icon, -1, "IDI_EXCLAIM", 162, 20, 16, 16},
    {K::StaticCentre, 28, "", 20, 4, 140, 46},   {K::PushButton, 7, "", 48, 54, 40, 12},
    {K::PushButton, 8, "", 92, 54, 40, 12},
};
constexpr ControlTemplate kAlert3[] = {
    {K::Icon, -1, "IDI_EXCLAIM", 2, 20, 16, 16}, {K::Icon, -1, "IDI_EXCLAIM", 162, 20, 16, 16},
    {K::StaticCentre, 28, "", 20, 4, 140, 46},   {K::PushButton, 7, "", 26, 54, 40, 12},
    {K::PushButton, 8, "", 70, 54, 40, 12},      {K::PushButton, 9, "", 114, 54, 40, 12},
};
constexpr ControlTemplate kAlert4[] = {
    {K::Icon, -1, "IDI_EXCLAIM", 2, 12, 16, 16},
    {K::Icon, -1, "IDI_EXCLAIM", 162, 12, 16, 16},
    {K::StaticCentre, 28, "", 20, 4, 140, 30},
    {K::PushButton, 7, "", 70, 38, 40, 12},
};
constexpr ControlTemplate kAlert5[] = {
    {K::Icon, -1, "IDI_EXCLAIM", 2, 12, 16, 16}, {K::Icon, -1, "IDI_EXCLAIM", 162, 12, 16, 16},
    {K::StaticCentre, 28, "", 20, 4, 140, 30},   {K::PushButton, 7, "", 48, 38, 40, 12},
    {K::PushButton, 8, "", 92, 38, 40, 12},
};
constexpr ControlTemplate kAlert6[] = {
    {K::Icon, -1, "IDI_EXCLAIM", 2, 12, 16, 16}, {K::Icon, -1, "IDI_EXCLAIM", 162, 12, 16, 16},
    {K::StaticCentre, 28, "", 20, 4, 140, 30},   {K::PushButton, 7, "", 26, 38, 40, 12},
    {K::PushButton, 8, "", 70, 38, 40, 12},      {K::PushButton, 9, "", 114, 38, 40, 12},
};

constexpr ControlTemplate kAbout[] = {
    {K::Icon, -1, "IDI_CONVERT", 72, 4, 16, 16},
    {K::StaticCentre, -1, kAboutMakerLine, 2, 22, 156, 10},
    {K::StaticRight, -1, "Authors:", 10, 38, 36, 10},
    {K::StaticCentre, -1, kAboutAuthors, 48, 38, 96, 18},
    {K::DefPushButton, 1, "&OK", 60, 62, 40, 12},
};

constexpr ControlTemplate kFileSelect[] = {
    {K::Icon, -1, "IDI_DISKETTE", 156, 66, 16, 16},
    {K::StaticRight, -1, "Path:", 0, 2, 20, 10},
    {K::Edit, 14, "", 4, 16, 66, 14, kEditLowerCase},
    {K::StaticLeft, 15, "", 22, 2, 166, 10},
    {K::ListBox, 10, "", 4, 34, 67, 97},
    {K::ListBox, 11, "", 78, 50, 61, 81},
    {K::DefPushButton, 1, "&OK", 144, 102, 40, 12},
    {K::PushButton, 2, "&Cancel", 144, 118, 40, 12},
    {K::PushButton, 22, "&Info...", 78, 34, 26, 12},
    {K::PushButton, 18, "S&tandard", 108, 34, 36, 12},
    {K::PushButton, 19, "C&urrent", 148, 34, 36, 12},
    {K::GroupBox, -1, "Extension", 78, 12, 106, 18},
    {K::RadioButton, 20, "*.HLQ", 120, 18, 34, 10},
    {K::RadioButton, 21, "*.*", 156, 18, 25, 10},
};

constexpr ControlTemplate kFileInfo[] = {
    {K::StaticRight, -1, "Name:", 4, 4, 35, 10},    {K::StaticLeft, 23, "...", 44, 4, 134, 10},
    {K::StaticRight, -1, "Length:", 4, 18, 35, 10}, {K::StaticLeft, 24, "...", 44, 18, 134, 10},
    {K::StaticRight, -1, "Date:", 4, 28, 35, 10},   {K::StaticLeft, 25, "...", 44, 28, 134, 9},
    {K::StaticRight, -1, "Time:", 4, 38, 35, 10},   {K::StaticLeft, 26, "...", 44, 38, 134, 10},
    {K::DefPushButton, 1, "&OK", 70, 52, 40, 12},
};

constexpr MenuItemTemplate kFileMenu[] = {
    {"Convert &file...", kCmdConvertFile, "F2"},
    {"Convert &directory...", kCmdConvertDirectory, "F3"},
    {nullptr, 0, nullptr},
    {"&About converter...", kCmdAbout, nullptr},
    {nullptr, 0, nullptr},
    {"E&xit", kCmdExit, "Alt+F4"},
};

}  // namespace

const DialogTemplate ALERTBOX1 = {"ALERTBOX1", "Message", 0, 0, 180, 70, false, kAlert1};
const DialogTemplate ALERTBOX2 = {"ALERTBOX2", "Message", 0, 0, 180, 70, false, kAlert2};
const DialogTemplate ALERTBOX3 = {"ALERTBOX3", "Message", 0, 0, 180, 70, false, kAlert3};
const DialogTemplate ALERTBOX4 = {"ALERTBOX4", "Message", 0, 0, 180, 54, false, kAlert4};
const DialogTemplate ALERTBOX5 = {"ALERTBOX5", "Message", 0, 0, 180, 54, false, kAlert5};
const DialogTemplate ALERTBOX6 = {"ALERTBOX6", "Message", 0, 0, 180, 54, false, kAlert6};
const DialogTemplate ABOUT = {"ABOUT", "Title", 70, 62, 160, 78, false, kAbout};
const DialogTemplate FILESELECT = {"FILESELECT", "File selection box", 96, 71, 188, 134,
                                   false,        kFileSelect};
const DialogTemplate FILEINFO = {"FILEINFO", "File info", 54, 47, 180, 68, false, kFileInfo};

const MenuPopupTemplate ConvertMenuPopups[1] = {{"&File", kFileMenu}};
const AcceleratorTemplate ConvertMenuAccelerators[2] = {{AccelKey::F2, kCmdConvertFile},
                                                        {AccelKey::F3, kCmdConvertDirectory}};

}  // namespace dz
