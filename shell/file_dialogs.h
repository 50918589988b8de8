// The program's own file selection dialog (FILESELECT with FILEDIALOG) and
// file info dialog (FILEINFO with FILEINFODIALOG).
#pragma once

#include <cstdint>
#include <string>

#include "platform/window.h"

namespace dz {

// The remembered state of one side (source or target) of the dialog.
struct FileSelection {
  std::string Directory;  // the standard directory, shown by Standard
  std::string Path;       // the last accepted path; its directory is shown by Current
  int16_t FileListTop = 0;
  int16_t DirListTop = 0;
};

enum SelectMode : int16_t { kModeLoad = 0, kModeSave = 1, kModeDirectory = 2 };

// 1 when a selection was accepted (selection updated), 0 when cancelled
// (selection unchanged).
int16_t SelectFile(WindowHandle owner, FileSelection& selection, const char* title,
                   const char* extension, int16_t mode);

// The working state of one run of the dialog.
struct FileDialogState {
  FileSelection work;
  std::string title;
  std::string extension;
  int16_t mode = kModeLoad;
  std::string filter;
  std::string standardDirectory;
  std::string pathDirectory;
  std::string nameText;
  std::string currentDirectory;
  std::string directoryChoice;
  int result = 2;
  WindowHandle previousFocus = kNoWindow;
};

bool FILEDIALOG(FileDialogState& s, WindowHandle dialog, MessageId message, WParam wParam,
                LParam lParam);

// The texts of the info dialog.
struct FileInfoTexts {
  std::string name, length, date, time;
};
bool FILEINFODIALOG(const FileInfoTexts& info, WindowHandle dialog, MessageId message,
                    WParam wParam, LParam lParam);

}  // namespace dz
