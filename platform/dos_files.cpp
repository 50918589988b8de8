// Files named in DOS form on the Linux file system: drive letters mapped to
// directories, backslashes between the Linux names, names matched without
// regard to case where no name matches exactly, the list filling of the
// dialogs (DlgDirList, DlgDirSelect), OpenFile and the directory search.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/dos_names.h"
#include "platform/internal.h"

namespace dz {
namespace {

bool IsDirectory(const std::string& native) {
  struct stat st;
  return ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegular(const std::string& native) {
  struct stat st;
  return ::stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

bool Exists(const std::string& native) {
  struct stat st;
  return ::lstat(native.c_str(), &st) == 0;
}

// The entries of a native directory in the byte order of their names.
// Listed entries leave out the hidden ones (names beginning with a period);
// a typed name may still name one.
std::vector<DosEntry> ListNative(const std::string& native, bool hidden) {
  std::vector<DosEntry> found;
  DIR* d = ::opendir(native.c_str());
  if (!d) return {};
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name.empty() || name == "." || name == ".." || (!hidden && name[0] == '.')) continue;
    struct stat st;
    if (::stat(Join(native, name).c_str(), &st) != 0) continue;
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) continue;
    found.push_back(DosEntry{name, S_ISDIR(st.st_mode)});
  }
  ::closedir(d);
  std::sort(found.begin(), found.end(),
            [](const DosEntry& a, const DosEntry& b) { return a.native < b.native; });
  return found;
}

// The native name in dir that a typed component stands for: the name as
// typed when it exists (one look, the common case), else the first whose
// name differs only in case. Empty when there is none.
std::string LookUp(const std::string& dir, const std::string& typed) {
  if (Exists(Join(dir, typed))) return typed;
  std::vector<DosEntry> entries;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) entries.push_back(DosEntry{e->d_name, false});
    ::closedir(d);
  }
  std::sort(entries.begin(), entries.end(),
            [](const DosEntry& a, const DosEntry& b) { return a.native < b.native; });
  const DosEntry* e = FindDosEntry(entries, typed);
  return e && e->native != "." && e->native != ".." ? e->native : std::string();
}

// Splits an absolute DOS path "d:\a\b" into drive and components.
bool SplitDos(const std::string& absolute, char* drive, std::vector<std::string>* parts) {
  if (absolute.size() < 2 || absolute[1] != ':' ||
      !std::isalpha(static_cast<unsigned char>(absolute[0])))
    return false;
  *drive = static_cast<char>(std::tolower(static_cast<unsigned char>(absolute[0])));
  parts->clear();
  std::string part;
  for (std::size_t i = 2; i <= absolute.size(); ++i) {
    char c = i < absolute.size() ? absolute[i] : '\\';
    if (c == '\\' || c == '/') {
      if (part == "..") {
        if (!parts->empty()) parts->pop_back();
      } else if (!part.empty() && part != ".") {
        parts->push_back(part);
      }
      part.clear();
    } else {
      part += c;
    }
  }
  return true;
}

// A DOS path made absolute against the current directory.
std::string Absolute(const std::string& dos) {
  const std::string& cur = Sys().currentDir;
  if (dos.size() >= 2 && dos[1] == ':') {
    if (dos.size() >= 3 && (dos[2] == '\\' || dos[2] == '/')) return dos;
    // "d:name" is relative to the current directory when that is on drive d.
    if (std::tolower(static_cast<unsigned char>(dos[0])) ==
        std::tolower(static_cast<unsigned char>(cur[0])))
      return cur + dos.substr(2);
    return dos.substr(0, 2) + "\\" + dos.substr(2);
  }
  if (!dos.empty() && (dos[0] == '\\' || dos[0] == '/')) return cur.substr(0, 2) + dos;
  return cur + dos;
}

// Resolves the components below a drive root into native names. Components
// that do not exist keep their name as written. A Linux name may hold a
// backslash, which the DOS path splits: where a component is missing, it
// and the ones after it are tried joined again. found is the number of
// leading components that exist; names gets their native names.
std::string ResolveParts(const std::string& root, const std::vector<std::string>& parts,
                         std::size_t* found, std::vector<std::string>* names = nullptr) {
  std::string native = root;
  *found = 0;
  std::size_t i = 0;
  for (; i < parts.size(); ++i) {
    std::string name = LookUp(native, parts[i]);
    std::size_t last = i;
    for (std::string joined = parts[i]; name.empty() && last + 1 < parts.size();) {
      joined += "\\" + parts[++last];
      name = LookUp(native, joined);
    }
    if (name.empty()) break;
    native = Join(native, name);
    if (names) names->push_back(name);
    *found = last + 1;
    i = last;
  }
  for (; i < parts.size(); ++i) native = Join(native, parts[i]);
  return native;
}

bool ResolveDirectory(const std::string& dosDir, std::string* native, std::string* canonical) {
  char drive;
  std::vector<std::string> parts;
  if (!SplitDos(Absolute(dosDir), &drive, &parts)) return false;
  auto it = Sys().drives.find(drive);
  if (it == Sys().drives.end()) return false;
  std::size_t existing = 0;
  std::vector<std::string> names;
  *native = ResolveParts(it->second, parts, &existing, &names);
  if (existing != parts.size() || !IsDirectory(*native)) return false;
  // The canonical DOS form names each component by its Linux name.
  std::string dos(1, drive);
  dos += ":\\";
  for (const std::string& name : names) dos += name + "\\";
  *canonical = dos;
  return true;
}

bool HasWildcard(const std::string& s) {
  return s.find_first_of("*?") != std::string::npos;
}

void CopyOut(char* out, const std::string& text) {
  std::size_t n = std::min<std::size_t>(text.size(), kMaxDosPath);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// Splits what is to be listed into its directory and its pattern.
bool SplitListRequest(const std::string& request, std::string* dir, std::string* pattern) {
  std::string s = request;
  std::size_t cut = s.find_last_of("\\/");
  std::string last = cut == std::string::npos ? s : s.substr(cut + 1);
  if (s.size() == 2 && s[1] == ':') {
    *dir = s + "\\";
    *pattern = "*.*";
    return true;
  }
  if (cut == std::string::npos && s.size() > 2 && s[1] == ':') {
    last = s.substr(2);
    s = s.substr(0, 2) + "\\" + last;
    cut = 2;
  }
  if (last.empty()) {
    *dir = s;
    *pattern = "*.*";
    return true;
  }
  if (!HasWildcard(last)) {
    std::string native, canonical;
    if (ResolveDirectory(s, &native, &canonical)) {
      *dir = canonical;
      *pattern = "*.*";
      return true;
    }
  }
  *dir = cut == std::string::npos ? std::string() : s.substr(0, cut + 1);
  *pattern = last;
  return true;
}

}  // namespace

void MapDrive(char letter, const char* nativeRoot) {
  char d = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  if (d < 'a' || d > 'z') return;
  if (!nativeRoot || !*nativeRoot) {
    Sys().drives.erase(d);
    return;
  }
  Sys().drives[d] = nativeRoot;
}

bool NativePath(const char* dosPath, std::string* native) {
  if (!dosPath) return false;
  std::string dos = dosPath;
  if (dos.size() > static_cast<std::size_t>(kMaxDosPath)) return false;
  char drive;
  std::vector<std::string> parts;
  if (!SplitDos(Absolute(dos), &drive, &parts)) return false;
  auto it = Sys().drives.find(drive);
  if (it == Sys().drives.end()) return false;
  // A path whose every name is exact (the conversion's own paths) is found
  // with one look, as the command line finds it.
  std::string direct = it->second;
  for (const std::string& part : parts) direct = Join(direct, part);
  if (Exists(direct)) {
    *native = direct;
    return true;
  }
  std::size_t existing = 0;
  *native = ResolveParts(it->second, parts, &existing);
  return true;
}

bool DosPathFromNative(const char* nativePath, std::string* dosPath) {
  if (!nativePath || nativePath[0] != '/') return false;
  char buffer[PATH_MAX];
  if (!::realpath(nativePath, buffer)) return false;
  std::string real = buffer;
  // The drive whose root is the longest prefix.
  char best = 0;
  std::size_t bestLength = 0;
  for (const auto& [letter, root] : Sys().drives) {
    char rb[PATH_MAX];
    if (!::realpath(root.c_str(), rb)) continue;
    std::string r = rb;
    bool prefix =
        r == "/" || real == r || (real.compare(0, r.size(), r) == 0 && real[r.size()] == '/');
    if (prefix && (best == 0 || r.size() > bestLength)) {
      best = letter;
      bestLength = r == "/" ? 0 : r.size();
    }
  }
  if (!best) return false;
  std::string dos(1, best);
  dos += ":\\";
  for (std::size_t pos = bestLength; pos < real.size();) {
    if (real[pos] == '/') {
      ++pos;
      continue;
    }
    std::size_t end = real.find('/', pos);
    if (end == std::string::npos) end = real.size();
    dos += real.substr(pos, end - pos);
    dos += '\\';
    pos = end;
  }
  // A file's name ends the path; a directory ends with a backslash.
  if (!IsDirectory(real) && dos.back() == '\\' && dos.size() > 3) dos.pop_back();
  *dosPath = dos;
  return true;
}

bool NewFileNativePath(const char* dosPath, std::string* native) {
  if (!dosPath) return false;
  const std::string dos = dosPath;
  const std::size_t cut = dos.find_last_of("\\/");
  if (cut == std::string::npos || cut + 1 >= dos.size()) return NativePath(dosPath, native);
  std::string directory;
  if (!NativePath(dos.substr(0, cut + 1).c_str(), &directory)) return false;
  *native = Join(directory, dos.substr(cut + 1));
  return true;
}

bool FullDosPath(const char* dosPath, std::string* full) {
  if (!dosPath || std::strlen(dosPath) > static_cast<std::size_t>(kMaxDosPath)) return false;
  const std::string absolute = Absolute(dosPath);
  char drive;
  std::vector<std::string> parts;
  if (!SplitDos(absolute, &drive, &parts)) return false;
  auto it = Sys().drives.find(drive);
  if (it == Sys().drives.end()) return false;
  std::size_t existing = 0;
  std::vector<std::string> names;
  ResolveParts(it->second, parts, &existing, &names);
  std::string dos(1, drive);
  dos += ':';
  for (const std::string& name : names) dos += "\\" + name;
  for (std::size_t i = existing; i < parts.size(); ++i) dos += "\\" + parts[i];
  const char last = absolute.back();
  if (parts.empty() || last == '\\' || last == '/') dos += '\\';
  *full = dos;
  return true;
}

std::string GetCurrentDosDirectory() {
  return Sys().currentDir;
}

bool SetCurrentDosDirectory(const char* dosPath) {
  std::string native, canonical;
  if (!dosPath || !ResolveDirectory(dosPath, &native, &canonical)) return false;
  Sys().currentDir = canonical;
  return true;
}

bool DlgDirList(WindowHandle dialog, char* pattern, int listId, int staticId, unsigned attributes) {
  if (!pattern) return false;
  std::string dir, filePattern;
  SplitListRequest(pattern, &dir, &filePattern);
  std::string native, canonical;
  if (!ResolveDirectory(dir.empty() ? Sys().currentDir : dir, &native, &canonical)) return false;
  std::vector<DosEntry> entries = ListNative(native, false);
  if (::access(native.c_str(), R_OK | X_OK) != 0) return false;
  Sys().currentDir = canonical;
  CopyOut(pattern, filePattern);
  if (listId) {
    WindowHandle list = GetDlgItem(dialog, listId);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    bool exclusive = (attributes & DDL_EXCLUSIVE) != 0;
    if (!exclusive) {
      for (const DosEntry& e : entries)
        if (!e.directory && DosPatternMatches(filePattern, e.native))
          SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LParam>(e.native.c_str()));
    }
    if (attributes & DDL_DIRECTORY) {
      // Every subdirectory is listed, whatever the pattern, so that the
      // user can always walk the tree.
      for (const DosEntry& e : entries)
        if (e.directory) {
          std::string item = "[" + e.native + "]";
          SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LParam>(item.c_str()));
        }
      if (canonical.size() > 3)
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LParam>("[..]"));
    }
    if (attributes & DDL_DRIVES) {
      for (const auto& [letter, root] : Sys().drives) {
        std::string item = std::string("[-") + letter + "-]";
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LParam>(item.c_str()));
      }
    }
  }
  if (staticId) {
    std::string shown =
        canonical.size() > 3 ? canonical.substr(0, canonical.size() - 1) : canonical;
    SetDlgItemText(dialog, staticId, shown.c_str());
  }
  return true;
}

bool DlgDirSelect(WindowHandle dialog, char* out, int listId) {
  if (!out) return false;
  out[0] = '\0';
  WindowHandle list = GetDlgItem(dialog, listId);
  LResult sel = SendMessage(list, LB_GETCURSEL, 0, 0);
  if (sel == LB_ERR) return false;
  char item[kMaxWindowText + 1];
  if (SendMessage(list, LB_GETTEXT, static_cast<WParam>(sel), reinterpret_cast<LParam>(item)) ==
      LB_ERR)
    return false;
  std::string text = item;
  if (text.size() == 5 && text.compare(0, 2, "[-") == 0 && text.compare(3, 2, "-]") == 0) {
    CopyOut(out, std::string(1, text[2]) + ":");
    return true;
  }
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
    CopyOut(out, text.substr(1, text.size() - 2) + "\\");
    return true;
  }
  CopyOut(out, text);
  return false;
}

DosFile OpenFile(const char* dosPath, OfStruct* info, unsigned mode) {
  std::string native;
  const bool mapped =
      (mode & OF_EXACTNAME) ? NewFileNativePath(dosPath, &native) : NativePath(dosPath, &native);
  if (!dosPath || !mapped || !IsRegular(native)) return HFILE_ERROR;
  if (info) info->path = Absolute(dosPath);
  if (mode & OF_EXIST) return ::access(native.c_str(), F_OK) == 0 ? 1 : HFILE_ERROR;
  int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
  return fd < 0 ? HFILE_ERROR : fd;
}

int _lclose(DosFile file) {
  return file >= 0 && ::close(file) == 0 ? 0 : HFILE_ERROR;
}

bool GetFileStatus(DosFile file, long* size, std::time_t* lastWrite) {
  struct stat st;
  if (file < 0 || ::fstat(file, &st) != 0) return false;
  if (size) *size = static_cast<long>(st.st_size);
  if (lastWrite) *lastWrite = st.st_mtime;
  return true;
}

bool DosFindFirst(const char* dosPattern, DosFindData* found) {
  if (!dosPattern || !found) return false;
  std::string request = dosPattern;
  std::size_t cut = request.find_last_of('\\');
  std::string dir = cut == std::string::npos ? Sys().currentDir : request.substr(0, cut + 1);
  std::string pattern = cut == std::string::npos ? request : request.substr(cut + 1);
  std::string native, canonical;
  found->pending.clear();
  if (!ResolveDirectory(dir, &native, &canonical)) return false;
  for (const DosEntry& e : ListNative(native, false))
    if (!e.directory && DosPatternMatches(pattern, e.native)) found->pending.push_back(e.native);
  std::reverse(found->pending.begin(), found->pending.end());
  found->pendingDir = native;
  return DosFindNext(found);
}

bool DosFindNext(DosFindData* found) {
  if (!found || found->pending.empty()) return false;
  found->name = found->pending.back();
  found->pending.pop_back();
  struct stat st;
  found->size = ::stat(Join(found->pendingDir, found->name).c_str(), &st) == 0
                    ? static_cast<long>(st.st_size)
                    : 0;
  return true;
}

// A text that is UTF-8 (a Linux name, say) keeps its characters beyond
// ASCII: changing their bytes as Latin-1 letters would break them.
char* AnsiLower(char* text) {
  const bool utf8 = text && IsUtf8(text);
  for (char* p = text; p && *p; ++p) {
    auto c = static_cast<unsigned char>(*p);
    if (c < 0x80)
      *p = static_cast<char>(std::tolower(c));
    else if (!utf8 && c >= 0xC0 && c <= 0xDE && c != 0xD7)
      *p = static_cast<char>(c + 0x20);
  }
  return text;
}

char* AnsiUpper(char* text) {
  const bool utf8 = text && IsUtf8(text);
  for (char* p = text; p && *p; ++p) {
    auto c = static_cast<unsigned char>(*p);
    if (c < 0x80)
      *p = static_cast<char>(std::toupper(c));
    else if (!utf8 && c >= 0xE0 && c <= 0xFE && c != 0xF7)
      *p = static_cast<char>(c - 0x20);
  }
  return text;
}

}  // namespace dz
