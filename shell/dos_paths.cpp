// Path rules of the file selection dialog on DOS-form paths.
#include "shell/dos_paths.h"

#include <cctype>

namespace dz {
namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

bool EqualNoCase(const std::string& a, const std::string& b) {
  return Lower(a) == Lower(b);
}

void SplitPath(const std::string& path, std::string& directory, std::string& name) {
  if (path.empty()) return;
  std::size_t at = path.rfind('\\');
  if (at == std::string::npos || at < 2) at = 2;
  if (at >= path.size()) {
    directory = path;
    name.clear();
    return;
  }
  directory = path.substr(0, at + 1);
  name = path.substr(at + 1);
}

std::string ParentDirectory(const std::string& current) {
  if (current.size() <= 3) return current;
  std::string dir = current;
  dir.pop_back();  // the closing backslash
  while (dir.size() > 3 && dir.back() != '\\') dir.pop_back();
  return dir;
}

std::string ChangeDirectory(const std::string& current, const std::string& choice) {
  const bool parent = choice.find("..\\") != std::string::npos;
  if (parent && current.size() > 3) return ParentDirectory(current);
  if (choice.size() >= 2 && choice[1] == ':') return choice.substr(0, 2) + "\\";
  if (parent) return current;  // the parent entry at a root
  std::string next = current + choice;
  if (next.size() > kMaxPathLength) return current;
  return next;
}

std::string NormaliseName(const std::string& typed, const std::string& extension) {
  std::string name = typed.substr(0, kMaxPathLength);
  if (EqualNoCase(extension, "*.*")) return name;
  const std::string ending = extension.substr(extension.empty() ? 0 : 1);  // ".DXF"
  std::size_t period = name.rfind('.');
  if (period != std::string::npos && EqualNoCase(name.substr(period), ending)) return name;
  if (period != std::string::npos) name.resize(period);
  name += ending;
  if (name.size() > kMaxPathLength) name.resize(kMaxPathLength);
  return name;
}

bool IsTypedPath(const std::string& typed) {
  return typed.find_first_of("\\/") != std::string::npos ||
         (typed.size() >= 2 && typed[1] == ':' &&
          std::isalpha(static_cast<unsigned char>(typed[0]))) ||
         typed == "~";
}

std::string WithZrgEnding(const std::string& name) {
  if (name.size() < 3) return "ZRG";
  return name.substr(0, name.size() - 3) + "ZRG";
}

}  // namespace dz
