// The run's private directory. Every run writes its target and its block
// files into a directory of its own inside the target's directory (so that
// the finished target takes its final name by a rename on one file system),
// holds the lock of the directory's lock file for as long as it runs, and
// removes the directory when it ends. A run that was killed leaves its
// directory behind unlocked; the next run in that directory removes it.
#pragma once

#include <string_view>

namespace dz {

struct Conversion;

// ".dxf2zrg-" and six characters: the names of private directories.
inline constexpr std::string_view kRunDirPrefix = ".dxf2zrg-";
inline constexpr std::string_view kRunDirTemplate = ".dxf2zrg-XXXXXX";
// In a private directory: its lock file and the target being written.
inline constexpr std::string_view kLockFileName = "lock";
inline constexpr std::string_view kTempTargetName = "target.zrg";
// Characters a private directory adds to its directory's path: the name and
// "/", and the longest name inside it (a block file, "0123abcd.BLK").
inline constexpr std::size_t kRunDirPathExtra = kRunDirTemplate.size() + 1 + 12;

// True for a name that a private directory has.
bool IsRunDirName(std::string_view name);
// True for a name that a run puts into its private directory.
bool IsRunFileName(std::string_view name);

// Removes the private directories in directory (a path ending with "/")
// whose lock nobody holds, with the files that runs put in them; nothing
// else, and no directory of a run that is still going. Once per directory
// and conversion context.
void RemoveLeftOvers(Conversion& run, std::string_view directory);

// Makes RunDir inside directory, with its lock file locked (Error 2 for the
// output, with the operating system's reason).
void MakeRunDirectory(Conversion& run, std::string_view directory);

// Removes the lock file and RunDir, then lets the lock go; failures are
// passed over (a directory that someone else put files in stays).
void LeaveRunDirectory(Conversion& run);

}  // namespace dz
