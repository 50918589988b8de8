// Files named in DOS form on the Linux file system: drive letters mapped to
// directories, names matched without regard to case, short aliases for
// names that do not fit 8.3, the list filling of the dialogs (DlgDirList,
// DlgDirSelect), OpenFile and the directory search.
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

// The entries of a native directory with their DOS names. Hidden entries
// (names beginning with a period) are left out.
std::vector<DosEntry> ListNative(const std::string& native) {
  std::vector<std::string> names;
  std::vector<bool> dirs;
  DIR* d = ::opendir(native.c_str());
  if (!d) return {};
  std::vector<std::pair<std::string, bool>> found;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name.empty() || name[0] == '.') continue;
    std::string full = Join(native, name);
    struct stat st;
    if (::stat(full.c_str(), &st) != 0) continue;
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) continue;
    found.emplace_back(name, S_ISDIR(st.st_mode));
  }
  ::closedir(d);
  std::sort(found.begin(), found.end());
  for (auto& [name, dir] : found) {
    names.push_back(name);
    dirs.push_back(dir);
  }
  return AssignDosNames(names, dirs);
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

// Resolves the components below a drive root. Components that do not exist
// keep their name as written. existing is the number of leading components
// that were found.
std::string ResolveParts(const std::string& root, const std::vector<std::string>& parts,
                         std::size_t* existing) {
  std::string native = root;
  *existing = 0;
  bool stillThere = true;
  for (const std::string& part : parts) {
    const DosEntry* match = nullptr;
    std::vector<DosEntry> entries;
    if (stillThere) {
      entries = ListNative(native);
      match = FindDosEntry(entries, part);
    }
    if (match) {
      native = Join(native, match->native);
      ++*existing;
    } else {
      native = Join(native, part);
      stillThere = false;
    }
  }
  return native;
}

bool ResolveDirectory(const std::string& dosDir, std::string* native, std::string* canonical) {
  char drive;
  std::vector<std::string> parts;
  if (!SplitDos(Absolute(dosDir), &drive, &parts)) return false;
  auto it = Sys().drives.find(drive);
  if (it == Sys().drives.end()) return false;
  std::size_t existing = 0;
  *native = ResolveParts(it->second, parts, &existing);
  if (existing != parts.size() || !IsDirectory(*native)) return false;
  // The canonical DOS form names each component by its DOS name.
  std::string dos(1, drive);
  dos += ":\\";
  std::string walk = it->second;
  for (const std::string& part : parts) {
    std::vector<DosEntry> entries = ListNative(walk);
    const DosEntry* e = FindDosEntry(entries, part);
    dos += e->dos + "\\";
    walk = Join(walk, e->native);
  }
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
  std::string rest = real.substr(bestLength);
  std::string dos(1, best);
  dos += ":\\";
  char rootBuffer[PATH_MAX];
  std::string walk = ::realpath(Sys().drives[best].c_str(), rootBuffer) ? rootBuffer : "/";
  std::size_t pos = 0;
  while (pos < rest.size()) {
    if (rest[pos] == '/') {
      ++pos;
      continue;
    }
    std::size_t end = rest.find('/', pos);
    if (end == std::string::npos) end = rest.size();
    std::string name = rest.substr(pos, end - pos);
    std::vector<DosEntry> entries = ListNative(walk);
    auto e = std::find_if(entries.begin(), entries.end(),
                          [&](const DosEntry& x) { return x.native == name; });
    if (e == entries.end()) return false;  // hidden or not listable
    dos += e->dos;
    walk = Join(walk, name);
    if (e->directory) dos += "\\";
    pos = end;
  }
  *dosPath = dos;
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
  std::vector<DosEntry> entries = ListNative(native);
  if (::access(native.c_str(), R_OK | X_OK) != 0) return false;
  Sys().currentDir = canonical;
  CopyOut(pattern, filePattern);
  if (listId) {
    WindowHandle list = GetDlgItem(dialog, listId);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    bool exclusive = (attributes & DDL_EXCLUSIVE) != 0;
    if (!exclusive) {
      for (const DosEntry& e : entries)
        if (!e.directory && DosPatternMatches(filePattern, e.dos))
          SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LParam>(e.dos.c_str()));
    }
    if (attributes & DDL_DIRECTORY) {
      // Every subdirectory is listed, whatever the pattern, so that the
      // user can always walk the tree.
      for (const DosEntry& e : entries)
        if (e.directory) {
          std::string item = "[" + e.dos + "]";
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
  if (!dosPath || !NativePath(dosPath, &native) || !IsRegular(native)) return HFILE_ERROR;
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
  for (const DosEntry& e : ListNative(native))
    if (!e.directory && DosPatternMatches(pattern, e.dos)) {
      std::string upper = e.dos;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      found->pending.push_back(upper);
    }
  std::reverse(found->pending.begin(), found->pending.end());
  found->pendingDir = native;
  return DosFindNext(found);
}

bool DosFindNext(DosFindData* found) {
  if (!found || found->pending.empty()) return false;
  found->name = found->pending.back();
  found->pending.pop_back();
  std::string native;
  std::vector<DosEntry> entries = ListNative(found->pendingDir);
  const DosEntry* e = FindDosEntry(entries, found->name);
  struct stat st;
  found->size = e && ::stat(Join(found->pendingDir, e->native).c_str(), &st) == 0
                    ? static_cast<long>(st.st_size)
                    : 0;
  return true;
}

char* AnsiLower(char* text) {
  for (char* p = text; p && *p; ++p) {
    auto c = static_cast<unsigned char>(*p);
    if (c < 0x80)
      *p = static_cast<char>(std::tolower(c));
    else if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
      *p = static_cast<char>(c + 0x20);
  }
  return text;
}

char* AnsiUpper(char* text) {
  for (char* p = text; p && *p; ++p) {
    auto c = static_cast<unsigned char>(*p);
    if (c < 0x80)
      *p = static_cast<char>(std::toupper(c));
    else if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
      *p = static_cast<char>(c - 0x20);
  }
  return text;
}

}  // namespace dz
