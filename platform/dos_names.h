// Linux directory entries seen through DOS paths: looking a typed name up
// without regard to case, and DOS wildcard patterns.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dz {

struct DosEntry {
  std::string native;  // the name in the Linux directory, as it is
  bool directory = false;
};

// The entry a typed name stands for: the entry of exactly that name, else
// the first (in the given order) whose name differs only in the case of
// ASCII letters.
const DosEntry* FindDosEntry(const std::vector<DosEntry>& entries, std::string_view typed);

// DOS wildcards, without regard to case: '*' any run, '?' one character;
// a name without a period matches as if it ended with one, so "*.*"
// matches every name.
bool DosPatternMatches(std::string_view pattern, std::string_view name);

}  // namespace dz
