// Looking Linux names up as DOS does, and DOS wildcard patterns.
#include "platform/dos_names.h"

#include <cctype>

namespace dz {
namespace {

char Low(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Low(a[i]) != Low(b[i])) return false;
  return true;
}

bool Match(std::string_view p, std::string_view n) {
  while (!p.empty()) {
    if (p[0] == '*') {
      for (std::size_t i = 0; i <= n.size(); ++i)
        if (Match(p.substr(1), n.substr(i))) return true;
      return false;
    }
    if (n.empty()) return false;
    if (p[0] != '?' && Low(p[0]) != Low(n[0])) return false;
    p.remove_prefix(1);
    n.remove_prefix(1);
  }
  return n.empty();
}

}  // namespace

const DosEntry* FindDosEntry(const std::vector<DosEntry>& entries, std::string_view typed) {
  for (const auto& e : entries)
    if (e.native == typed) return &e;
  for (const auto& e : entries)
    if (SameNoCase(e.native, typed)) return &e;
  return nullptr;
}

bool DosPatternMatches(std::string_view pattern, std::string_view name) {
  std::string n(name);
  if (n.find('.') == std::string::npos) n += '.';
  if (pattern == "*.*" || pattern == "*") return true;
  return Match(pattern, n) || Match(pattern, name);
}

}  // namespace dz
