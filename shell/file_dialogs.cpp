// The file selection and file info dialogs.
#include "shell/file_dialogs.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "resources/templates.h"
#include "shell/alert_box.h"
#include "shell/dos_paths.h"
#include "shell/shell_texts.h"

namespace dz {
namespace {

constexpr int kFileListRows = 12;  // entries the file list shows at once
constexpr int kDirListRows = 9;    // entries the directory list shows at once
constexpr unsigned kDirectoriesAndDrives = DDL_EXCLUSIVE | DDL_DRIVES | DDL_DIRECTORY;

enum class Which { Standard, Current };

// The pattern buffer DlgDirList works in.
struct PatternBuffer {
  char text[kMaxDosPath + 1] = {};
  explicit PatternBuffer(const std::string& s) {
    const std::size_t n = std::min(s.size(), static_cast<std::size_t>(kMaxDosPath));
    std::memcpy(text, s.data(), n);
    text[n] = '\0';
  }
};

void SelectWholeName(WindowHandle dialog) {
  SendDlgItemMessage(dialog, kIdName, EM_SETSEL, 0, MakeLong(0, 0x7FFF));
  SetFocus(GetDlgItem(dialog, kIdName));
}

void RestoreTop(WindowHandle dialog, int listId, int rows, int16_t top) {
  const LResult count = SendDlgItemMessage(dialog, listId, LB_GETCOUNT, 0, 0);
  if (count > rows && top >= 0 && top <= count - rows)
    SendDlgItemMessage(dialog, listId, LB_SETTOPINDEX, static_cast<WParam>(top), 0);
}

void ShowDirectory(FileDialogState& s, WindowHandle dialog, Which which) {
  s.currentDirectory = which == Which::Standard ? s.standardDirectory : s.pathDirectory;
  PatternBuffer pattern(s.currentDirectory + s.filter);
  if (!DlgDirList(dialog, pattern.text, kIdDirList, 0, kDirectoriesAndDrives)) {
    // A directory that cannot be listed falls back to the root of c:.
    s.currentDirectory = "c:\\";
    pattern = PatternBuffer(s.currentDirectory + s.filter);
    DlgDirList(dialog, pattern.text, kIdDirList, 0, kDirectoriesAndDrives);
  }
  // The first call left the pattern alone in the buffer and made the
  // directory the current one.
  DlgDirList(dialog, pattern.text, kIdFileList, kIdPathText, DDL_READWRITE);
  if (which == Which::Current) {
    RestoreTop(dialog, kIdFileList, kFileListRows, s.work.FileListTop);
    RestoreTop(dialog, kIdDirList, kDirListRows, s.work.DirListTop);
  }
  SetDlgItemText(dialog, kIdName, s.nameText.c_str());
}

void RefreshLists(FileDialogState& s, WindowHandle dialog) {
  PatternBuffer pattern(s.currentDirectory + s.filter);
  DlgDirList(dialog, pattern.text, kIdFileList, kIdPathText, DDL_READWRITE);
  PatternBuffer again(s.currentDirectory + s.filter);
  DlgDirList(dialog, again.text, kIdDirList, 0, kDirectoriesAndDrives);
  RestoreTop(dialog, kIdDirList, kDirListRows, s.work.DirListTop);
}

std::string ReadNameField(WindowHandle dialog) {
  char text[kMaxDosPath + 1] = {};
  GetDlgItemText(dialog, kIdName, text, sizeof text);
  return text;
}

void NormaliseNameField(FileDialogState& s, WindowHandle dialog) {
  s.nameText = NormaliseName(ReadNameField(dialog), s.extension);
  SetDlgItemText(dialog, kIdName, s.nameText.c_str());
}

bool IsDirectoryPath(const std::string& dos) {
  std::string native;
  struct stat st;
  return NativePath(dos.c_str(), &native) && ::stat(native.c_str(), &st) == 0 &&
         S_ISDIR(st.st_mode);
}

// A typed path in DOS form ("c:\plans\plan.dxf", "..\plan.dxf") or in Linux
// form ("/home/me/plan.dxf", "../plan.dxf", "~/plan.dxf"), absolute or
// relative to the directory shown, as an absolute DOS path. Empty when it
// lies outside every drive.
std::string TypedPathAsDos(const std::string& typed) {
  std::string text = typed;
  if (text == "~" || text.compare(0, 2, "~/") == 0) {
    const char* home = std::getenv("HOME");
    text = std::string(home ? home : "") + text.substr(1);
  }
  std::string dos;
  if (!text.empty() && text[0] == '/') {
    // The Linux path of an existing file or directory, or of a new file in
    // an existing directory.
    if (DosPathFromNative(text.c_str(), &dos)) return dos;
    const std::size_t slash = text.rfind('/');
    const std::string parent = slash == 0 ? "/" : text.substr(0, slash);
    if (!DosPathFromNative(parent.c_str(), &dos)) return {};
    if (dos.back() != '\\') dos += '\\';
    return dos + text.substr(slash + 1);
  }
  return FullDosPath(text.c_str(), &dos) ? dos : std::string();
}

// The current directory and the lists change to dir (ending with '\').
void ChangeToDirectory(FileDialogState& s, WindowHandle dialog, const std::string& dir) {
  s.currentDirectory = dir;
  if (s.currentDirectory.back() != '\\') s.currentDirectory += '\\';
  RefreshLists(s, dialog);
}

enum class Typed { Name, Directory, Missing };

// A path in the name field: a directory is changed to (and the name field
// gets back the name it held before); a file's directory becomes the
// current one and its name the name text. Missing: the path leads nowhere.
Typed TakeTypedPath(FileDialogState& s, WindowHandle dialog, const std::string& typed) {
  const std::string dos = TypedPathAsDos(typed);
  if (dos.empty() || dos.size() > kMaxPathLength) return Typed::Missing;
  if (IsDirectoryPath(dos)) {
    ChangeToDirectory(s, dialog, dos);
    SetDlgItemText(dialog, kIdName, s.nameText.c_str());
    return Typed::Directory;
  }
  std::string directory, name;
  SplitPath(dos, directory, name);
  if (!IsDirectoryPath(directory)) return Typed::Missing;
  ChangeToDirectory(s, dialog, directory);
  SetDlgItemText(dialog, kIdName, name.c_str());
  return Typed::Name;
}

bool AcceptSelection(FileDialogState& s, WindowHandle dialog) {
  const std::string typed = ReadNameField(dialog);
  if (IsTypedPath(typed)) {
    switch (TakeTypedPath(s, dialog, typed)) {
      case Typed::Directory:
        return false;
      case Typed::Missing: {
        const std::string shown = typed.substr(0, kMaxPathLength);
        FileMessage(dialog, shown.c_str(), s.mode == kModeSave ? 4 : 0);
        return false;
      }
      case Typed::Name:
        break;
    }
  }
  NormaliseNameField(s, dialog);
  std::string pattern = s.currentDirectory + s.nameText;
  if (pattern.size() > kMaxPathLength) pattern.resize(kMaxPathLength);
  s.work.Path = pattern;
  s.work.DirListTop =
      static_cast<int16_t>(SendDlgItemMessage(dialog, kIdDirList, LB_GETTOPINDEX, 0, 0));
  s.work.FileListTop =
      static_cast<int16_t>(SendDlgItemMessage(dialog, kIdFileList, LB_GETTOPINDEX, 0, 0));
  OfStruct of;
  switch (s.mode) {
    case kModeLoad:
      if (OpenFile(pattern.c_str(), &of, OF_EXIST) == HFILE_ERROR) {
        FileMessage(dialog, pattern.c_str(), 0);
        return false;
      }
      return true;
    case kModeDirectory:
      return true;
    default:
      // The name the target gets is exactly the one written: only a file of
      // that very name is replaced.
      if (OpenFile(pattern.c_str(), &of, OF_EXIST | OF_EXACTNAME) == HFILE_ERROR) return true;
      return FileMessage(dialog, pattern.c_str(), 2) != kLabelCancel;
  }
}

void ShowFileInfo(FileDialogState& s, WindowHandle dialog) {
  NormaliseNameField(s, dialog);
  // The name as it stands: lowering it would name another file where two
  // differ only in case.
  PatternBuffer pattern(s.currentDirectory + s.nameText);
  OfStruct of;
  const DosFile file = OpenFile(pattern.text, &of, OF_READ);
  if (file == HFILE_ERROR) return;
  long size = 0;
  std::time_t lastWrite = 0;
  if (GetFileStatus(file, &size, &lastWrite)) {
    FileInfoTexts info;
    info.name = s.nameText;
    info.length = std::to_string(size) + " bytes";
    FormatFileDate(static_cast<int64_t>(lastWrite), info.date, info.time);
    DialogBox("FILEINFO", dialog, [&info](WindowHandle d, MessageId m, WParam w, LParam l) {
      return FILEINFODIALOG(info, d, m, w, l);
    });
  }
  _lclose(file);
}

void InitFileDialog(FileDialogState& s, WindowHandle dialog) {
  CenterWindow(dialog);
  SetWindowText(dialog, s.title.c_str());
  s.standardDirectory = s.work.Directory;
  SplitPath(s.work.Path, s.pathDirectory, s.nameText);
  s.filter = s.extension;
  SetDlgItemText(dialog, kIdExtension, s.extension.c_str());
  CheckRadioButton(dialog, kIdExtension, kIdAllFiles, kIdExtension);
  SetDlgItemText(dialog, kIdOk,
                 s.mode == kModeLoad        ? "&Load"
                 : s.mode == kModeDirectory ? "&OK"
                                            : "&Save");
  ShowDirectory(s, dialog, Which::Current);
  SendDlgItemMessage(dialog, kIdName, EM_SETSEL, 0, MakeLong(0, 0x7FFF));
  s.previousFocus = SetFocus(GetDlgItem(dialog, kIdName));
}

void EndFileDialog(FileDialogState& s, WindowHandle dialog, int result) {
  s.result = result;
  SetFocus(s.previousFocus);
  EndDialog(dialog, result);
}

}  // namespace

bool FILEDIALOG(FileDialogState& s, WindowHandle dialog, MessageId message, WParam wParam,
                LParam lParam) {
  if (message == WM_INITDIALOG) {
    InitFileDialog(s, dialog);
    return false;  // the focus has been set
  }
  if (message != WM_COMMAND) return false;
  const int id = static_cast<int>(wParam & 0xFFFF);
  const std::uint16_t notification = HighWord(lParam);
  switch (id) {
    case kIdOk:
      if (AcceptSelection(s, dialog)) {
        EndFileDialog(s, dialog, 1);
        return true;
      }
      break;
    case kIdCancel:
      EndFileDialog(s, dialog, 2);
      return true;
    case kIdFileList:
      if (notification == LBN_SELCHANGE) {
        char name[kMaxDosPath + 1] = {};
        DlgDirSelect(dialog, name, kIdFileList);
        s.nameText = name;
        SetDlgItemText(dialog, kIdName, name);
      } else if (notification == LBN_DBLCLK) {
        if (AcceptSelection(s, dialog)) {
          EndFileDialog(s, dialog, 1);
          return true;
        }
      } else {
        return false;
      }
      break;
    case kIdDirList:
      if (notification == LBN_SELCHANGE) {
        char choice[kMaxDosPath + 1] = {};
        DlgDirSelect(dialog, choice, kIdDirList);
        s.directoryChoice = choice;
        s.currentDirectory = ChangeDirectory(s.currentDirectory, s.directoryChoice);
        RefreshLists(s, dialog);
      } else if (notification != LBN_DBLCLK) {
        // A double click needs nothing more: its first click has already
        // changed into the directory and refilled both lists.
        return false;
      }
      break;
    case kIdStandard:
      ShowDirectory(s, dialog, Which::Standard);
      break;
    case kIdCurrent:
      ShowDirectory(s, dialog, Which::Current);
      break;
    case kIdExtension:
      CheckRadioButton(dialog, kIdExtension, kIdAllFiles, kIdExtension);
      s.filter = s.extension;
      RefreshLists(s, dialog);
      break;
    case kIdAllFiles:
      CheckRadioButton(dialog, kIdExtension, kIdAllFiles, kIdAllFiles);
      s.filter = "*.*";
      RefreshLists(s, dialog);
      break;
    case kIdInfo:
      ShowFileInfo(s, dialog);
      break;
    default:
      return false;
  }
  SelectWholeName(dialog);
  return true;
}

bool FILEINFODIALOG(const FileInfoTexts& info, WindowHandle dialog, MessageId message,
                    WParam wParam, LParam /*lParam*/) {
  switch (message) {
    case WM_INITDIALOG:
      CenterWindow(dialog);
      SetDlgItemText(dialog, kIdInfoName, info.name.c_str());
      SetDlgItemText(dialog, kIdInfoLength, info.length.c_str());
      SetDlgItemText(dialog, kIdInfoDate, info.date.c_str());
      SetDlgItemText(dialog, kIdInfoTime, info.time.c_str());
      return true;
    case WM_COMMAND: {
      const int id = static_cast<int>(wParam & 0xFFFF);
      if (id == IDOK || id == IDCANCEL) {
        EndDialog(dialog, id);
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

int16_t SelectFile(WindowHandle owner, FileSelection& selection, const char* title,
                   const char* extension, int16_t mode) {
  FileDialogState s;
  s.work = selection;
  s.title = title;
  s.extension = extension;
  s.mode = mode;
  const int result = DialogBox(
      "FILESELECT", owner,
      [&s](WindowHandle d, MessageId m, WParam w, LParam l) { return FILEDIALOG(s, d, m, w, l); });
  if (result != 1) return 0;
  // Blanks stay: on Linux they are part of the name.
  selection = s.work;
  return 1;
}

}  // namespace dz
