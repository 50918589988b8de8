// The list of drawings for --files-from: reading, splitting, naming targets.
#include "tools/dxf2zrg/file_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace dz {
namespace {

std::string InDirectory(const std::string& dir, const std::string& name) {
  if (dir.empty() || name.front() == '/') return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

bool EndsWithDxf(const std::string& name) {
  if (name.size() < 4) return false;
  const char* ext = name.c_str() + name.size() - 4;
  return ext[0] == '.' && (ext[1] | 0x20) == 'd' && (ext[2] | 0x20) == 'x' &&
         (ext[3] | 0x20) == 'f';
}

// Where the entry stands, for a message: "line 3" or "entry 3".
std::string Where(bool nulSeparated, std::size_t number) {
  return (nulSeparated ? "entry " : "line ") + std::to_string(number);
}

}  // namespace

std::string TargetNameFor(const std::string& source, const std::string& targetDir) {
  const std::size_t slash = source.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : source.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? source : source.substr(slash + 1);
  name = EndsWithDxf(name) ? name.substr(0, name.size() - 3) + "ZRG" : name + ".ZRG";
  return targetDir.empty() ? dir + name : InDirectory(targetDir, name);
}

bool ParseFileList(std::string_view text, bool nulSeparated, const std::string& targetDir,
                   std::vector<ListedDrawing>& drawings, std::string& error) {
  std::vector<ListedDrawing> parsed;
  const char separator = nulSeparated ? '\0' : '\n';
  std::size_t number = 0;
  while (!text.empty()) {
    ++number;
    const std::size_t end = text.find(separator);
    std::string_view entry = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!nulSeparated && !entry.empty() && entry.back() == '\r') entry.remove_suffix(1);
    if (entry.empty()) continue;
    const std::size_t tab = nulSeparated ? std::string_view::npos : entry.find('\t');
    if (tab == std::string_view::npos) {
      const std::string source(entry);
      parsed.push_back({source, TargetNameFor(source, targetDir)});
      continue;
    }
    const std::string_view source = entry.substr(0, tab), target = entry.substr(tab + 1);
    if (source.empty() || target.empty() || target.find('\t') != std::string_view::npos) {
      error = Where(nulSeparated, number) + ": expected SOURCE or SOURCE<TAB>TARGET";
      return false;
    }
    parsed.push_back({std::string(source), InDirectory(targetDir, std::string(target))});
  }
  drawings = std::move(parsed);
  return true;
}

bool ReadFileList(const std::string& path, bool nulSeparated, const std::string& targetDir,
                  std::vector<ListedDrawing>& drawings, std::string& error) {
  const bool fromStdin = path == "-";
  const int fd = fromStdin ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open the list '" + path + "': " + std::strerror(errno);
    return false;
  }
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      error = "cannot read the list '" + path + "': " + std::strerror(errno);
      if (!fromStdin) ::close(fd);
      return false;
    }
  }
  if (!fromStdin) ::close(fd);
  if (!ParseFileList(text, nulSeparated, targetDir, drawings, error)) {
    error = "list '" + path + "', " + error;
    return false;
  }
  return true;
}

}  // namespace dz
