// The path rules of the file selection dialog, on paths in DOS form
// ("c:\plans\plan.dxf"): splitting, changing directory from a list choice,
// normalising a typed name. Pure text work; the window-system layer maps
// these paths onto the real file system.
#pragma once

#include <string>

namespace dz {

inline constexpr std::size_t kMaxPathLength = 255;

// Splits a path at its last backslash from position 2 on (position 2 when
// there is none): the directory keeps the backslash, the name is the rest.
// Both keep their case: on Linux it is part of the name. An empty path
// leaves both unchanged.
void SplitPath(const std::string& path, std::string& directory, std::string& name);

// The current directory after a choice taken from the directory list:
// "sub\" enters sub, "..\" goes to the parent (nothing at a root such as
// "d:\"), "d:" goes to the root of drive d.
std::string ChangeDirectory(const std::string& current, const std::string& choice);

// The parent of a directory ending with a backslash, never shorter than its
// root: "d:\a\sub\" gives "d:\a\", "d:\" stays.
std::string ParentDirectory(const std::string& current);

// The name text as the dialog accepts it: for any extension but "*.*" the
// name's own extension (from its last period) is replaced by the caller's,
// "plan" and "plan.dwg" both giving "plan.DXF" for "*.DXF"; an extension
// that is the caller's in another case stays as it is ("plan.dxf"), so that
// a name chosen from the list names that very file. The typed name is used
// up to kMaxPathLength characters.
std::string NormaliseName(const std::string& typed, const std::string& extension);

// True when a typed name is a path rather than a name: it holds a backslash
// or a slash, begins with a drive ("d:"), or is "~" or begins with "~/".
bool IsTypedPath(const std::string& typed);

// A file name with its last three characters replaced by "ZRG".
std::string WithZrgEnding(const std::string& name);

// Case-insensitive comparison of two texts.
bool EqualNoCase(const std::string& a, const std::string& b);

}  // namespace dz
