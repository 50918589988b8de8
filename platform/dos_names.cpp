// DOS names and aliases for Linux directory entries.
#include "platform/dos_names.h"

#include <cctype>
#include <set>

namespace dz {
namespace {

bool IsDosChar(char c) {
  auto u = static_cast<unsigned char>(c);
  if (u >= 0x80) return false;
  return std::isalnum(u) || std::string_view("_-!#$%&'()@^{}~").find(c) != std::string_view::npos;
}

char Low(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Low(c);
  return out;
}

bool SameNoCase(std::string_view a, std::string_view b, bool blankIsUnderscore) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = Low(a[i]), y = Low(b[i]);
    if (blankIsUnderscore) {
      if (x == ' ') x = '_';
      if (y == ' ') y = '_';
    }
    if (x != y) return false;
  }
  return true;
}

std::string Alias(std::string_view native, const std::set<std::string>& taken) {
  std::size_t dot = native.rfind('.');
  std::string_view base = native, ext;
  if (dot != std::string_view::npos && dot > 0) {
    base = native.substr(0, dot);
    ext = native.substr(dot + 1);
  }
  std::string b, e;
  for (char c : base)
    if (IsDosChar(c) && c != '~') b += Low(c);
  for (char c : ext)
    if (IsDosChar(c) && e.size() < 3) e += Low(c);
  if (b.empty()) b.push_back('_');
  for (int n = 1;; ++n) {
    std::string tail(1, '~');
    tail += std::to_string(n);
    std::string name = b.substr(0, 8 - tail.size());
    name += tail;
    if (!e.empty()) {
      name += '.';
      name += e;
    }
    if (!taken.count(name)) return name;
  }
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

bool FitsDosName(std::string_view name) {
  std::size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string_view::npos && ext.empty()) return false;
  for (char c : base)
    if (!IsDosChar(c)) return false;
  for (char c : ext)
    if (!IsDosChar(c)) return false;
  return true;
}

std::vector<DosEntry> AssignDosNames(const std::vector<std::string>& natives,
                                     const std::vector<bool>& directories) {
  std::vector<DosEntry> out(natives.size());
  std::set<std::string> taken;
  for (std::size_t i = 0; i < natives.size(); ++i) {
    out[i].native = natives[i];
    out[i].directory = i < directories.size() && directories[i];
    if (FitsDosName(natives[i]) && taken.insert(Lower(natives[i])).second)
      out[i].dos = Lower(natives[i]);
  }
  for (auto& e : out)
    if (e.dos.empty()) {
      e.dos = Alias(e.native, taken);
      taken.insert(e.dos);
    }
  return out;
}

const DosEntry* FindDosEntry(const std::vector<DosEntry>& entries, std::string_view typed) {
  for (const auto& e : entries)
    if (e.native == typed) return &e;
  for (const auto& e : entries)
    if (SameNoCase(e.dos, typed, false)) return &e;
  for (const auto& e : entries)
    if (SameNoCase(e.native, typed, false)) return &e;
  for (const auto& e : entries)
    if (SameNoCase(e.native, typed, true)) return &e;
  return nullptr;
}

bool DosPatternMatches(std::string_view pattern, std::string_view name) {
  std::string n(name);
  if (n.find('.') == std::string::npos) n += '.';
  if (pattern == "*.*" || pattern == "*") return true;
  return Match(pattern, n) || Match(pattern, name);
}

}  // namespace dz
