// The shell's resources as data: the dialog templates (positions in dialog
// units), the menu ConvertMenu and its accelerators. The shell hands them to
// the window-system layer when it opens a dialog or builds the main window.
#pragma once

#include <cstdint>
#include <span>

namespace dz {

enum class ControlKind : uint8_t {
  Icon,  // text names the icon
  StaticLeft,
  StaticCentre,
  StaticRight,
  PushButton,
  DefPushButton,
  RadioButton,
  GroupBox,
  Edit,     // single line, border, tab stop
  ListBox,  // sorted, notifies, vertical scroll bar
};

// Edit fields: typed letters become lower case.
inline constexpr uint32_t kEditLowerCase = 1u << 0;

struct ControlTemplate {
  ControlKind kind;
  int16_t id;  // -1: a control that is never addressed
  const char* text;
  int16_t x, y, cx, cy;
  uint32_t options = 0;
};

struct DialogTemplate {
  const char* name;
  const char* caption;
  int16_t x, y, cx, cy;
  bool systemMenu;
  std::span<const ControlTemplate> controls;
};

extern const DialogTemplate ALERTBOX1, ALERTBOX2, ALERTBOX3, ALERTBOX4, ALERTBOX5, ALERTBOX6;
extern const DialogTemplate ABOUT;
extern const DialogTemplate FILESELECT;
extern const DialogTemplate FILEINFO;

// Control identifiers the shell addresses.
inline constexpr int16_t kIdOk = 1;
inline constexpr int16_t kIdCancel = 2;
inline constexpr int16_t kIdAlertButton1 = 7;
inline constexpr int16_t kIdAlertButton2 = 8;
inline constexpr int16_t kIdAlertButton3 = 9;
inline constexpr int16_t kIdAlertText = 28;
inline constexpr int16_t kIdFileList = 10;
inline constexpr int16_t kIdDirList = 11;
inline constexpr int16_t kIdName = 14;
inline constexpr int16_t kIdPathText = 15;
inline constexpr int16_t kIdStandard = 18;
inline constexpr int16_t kIdCurrent = 19;
inline constexpr int16_t kIdExtension = 20;
inline constexpr int16_t kIdAllFiles = 21;
inline constexpr int16_t kIdInfo = 22;
inline constexpr int16_t kIdInfoName = 23;
inline constexpr int16_t kIdInfoLength = 24;
inline constexpr int16_t kIdInfoDate = 25;
inline constexpr int16_t kIdInfoTime = 26;

// Menu commands.
inline constexpr int16_t kCmdConvertFile = 100;
inline constexpr int16_t kCmdConvertDirectory = 101;
inline constexpr int16_t kCmdAbout = 102;
inline constexpr int16_t kCmdExit = 103;

struct MenuItemTemplate {
  const char* text;  // nullptr: a separator
  int16_t command;
  const char* accelerator;  // right-aligned key text, or nullptr
};

struct MenuPopupTemplate {
  const char* text;
  std::span<const MenuItemTemplate> items;
};

enum class AccelKey : uint8_t { F2, F3 };

struct AcceleratorTemplate {
  AccelKey key;
  int16_t command;
};

extern const MenuPopupTemplate ConvertMenuPopups[1];
extern const AcceleratorTemplate ConvertMenuAccelerators[2];

// The About box's texts.
inline constexpr const char* kAboutMakerLine = "DXF-->ZRG converter, an open-source project";
inline constexpr const char* kAboutAuthors = "The converter's\ndevelopers";

}  // namespace dz
