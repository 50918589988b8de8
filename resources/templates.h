// The shell's resources as data: the dialog templates (positions in dialog
// units), the menu ConvertMenu and its accelerators, registered with the
// window system together with the artwork.
#pragma once

#include <cstdint>

#include "platform/window.h"

namespace dz {

// Control identifiers the shell addresses.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdAlertButton1 = 7;
inline constexpr int kIdAlertButton2 = 8;
inline constexpr int kIdAlertButton3 = 9;
inline constexpr int kIdAlertText = 28;
inline constexpr int kIdFileList = 10;
inline constexpr int kIdDirList = 11;
inline constexpr int kIdName = 14;
inline constexpr int kIdPathText = 15;
inline constexpr int kIdStandard = 18;
inline constexpr int kIdCurrent = 19;
inline constexpr int kIdExtension = 20;
inline constexpr int kIdAllFiles = 21;
inline constexpr int kIdInfo = 22;
inline constexpr int kIdInfoName = 23;
inline constexpr int kIdInfoLength = 24;
inline constexpr int kIdInfoDate = 25;
inline constexpr int kIdInfoTime = 26;
inline constexpr int kIdProgressName = 32;  // the progress box: the drawing being converted
inline constexpr int kIdProgressStop = 2;   // its "Stop" button, Cancel as Escape is

// Menu commands.
inline constexpr int kCmdConvertFile = 100;
inline constexpr int kCmdConvertDirectory = 101;
inline constexpr int kCmdAbout = 102;
inline constexpr int kCmdExit = 103;
// Not in the menu: converts the files given on the command line or by a
// later start of the program.
inline constexpr int kCmdConvertGiven = 104;

inline constexpr const char* kAboutMakerLine = "DXF-->ZRG converter, an open-source project";
inline constexpr const char* kAboutAuthors = "The converter's\ndevelopers";

// Every resource of the shell: icons, the logo, the dialogs ALERTBOX1 to
// ALERTBOX6, ABOUT, FILESELECT, FILEINFO and PROGRESS, the menu and the
// accelerator table ConvertMenu.
const ResourceTable& ShellResources();

// The templates by name, for checks.
const DialogTemplate* FindShellDialog(const char* name);

}  // namespace dz
