// DOS names for Linux directory entries: which names fit the 8.3 form, the
// short aliases of those that do not, looking a typed name up, and DOS
// wildcard patterns.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dz {

struct DosEntry {
  std::string native;  // the name in the Linux directory
  std::string dos;     // lower case, 8.3
  bool directory = false;
};

// True for names of one to eight characters, optionally a period and one
// to three more, all of them letters, digits or one of _-!#$%&'()@^{}~.
bool FitsDosName(std::string_view name);

// Gives every entry its DOS name. Entries are taken in the given order:
// names that fit keep their own (in lower case) unless an earlier entry
// took it; the others get an alias "first six characters~n.ext".
std::vector<DosEntry> AssignDosNames(const std::vector<std::string>& natives,
                                     const std::vector<bool>& directories);

// The entry a typed name stands for: its own name, its DOS name or its
// alias, without regard to case; an underscore also matches a blank.
const DosEntry* FindDosEntry(const std::vector<DosEntry>& entries, std::string_view typed);

// DOS wildcards, without regard to case: '*' any run, '?' one character;
// a name without a period matches as if it ended with one, so "*.*"
// matches every name.
bool DosPatternMatches(std::string_view pattern, std::string_view name);

}  // namespace dz
