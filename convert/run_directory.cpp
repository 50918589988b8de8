// The run's private directory: made exclusively, locked for the run's life,
// removed at its end; the directories of killed runs removed by the next.
//
// A run makes its directory, then creates and locks the lock file in it
// before it puts anything else there. Whoever removes a directory holds the
// lock of its lock file while it does, and removes the lock file last. So a
// run that finds its lock taken or its lock file gone (another run was
// removing the directory as it was being made) simply makes another one, and
// a directory without a lock file is empty or on its way out.
#include "convert/run_directory.h"

#include <errno.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/conversion.h"
#include "core/errors.h"

namespace dz {
namespace {

// Attempts at a private directory before the run gives up: each failed one
// met a run that was removing it at that very moment.
constexpr int kRunDirAttempts = 8;

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

bool IsNameCharacter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string Join(std::string_view dir, std::string_view name) {
  std::string path(dir);
  path += name;
  return path;
}

// Removes the files a run puts into the directory dir (ending with "/"),
// the lock file last, then the directory if it is empty.
void EmptyRunDirectory(FileService& files, const std::string& dir) {
  std::vector<std::string> names;
  if (files.ListDirectory(dir.c_str(), names)) {
    for (const std::string& name : names) {
      if (name != kLockFileName && IsRunFileName(name)) files.Remove(Join(dir, name).c_str());
    }
  }
  files.Remove(Join(dir, kLockFileName).c_str());
  files.RemoveDirectory(dir.c_str());
}

// Removes the private directory dir (ending with "/") if its lock is free.
void RemoveIfLeftOver(FileService& files, const std::string& dir) {
  // A link of that name leads elsewhere: it is no private directory.
  char target[kMaxNativePathLength + 1];
  const std::string name = dir.substr(0, dir.size() - 1);
  if (files.ReadLink(name.c_str(), target, sizeof target) >= 0) return;
  if (files.KindOf(name.c_str()) != FileKind::Directory) return;
  const std::string lockPath = Join(dir, kLockFileName);
  const FileHandle lock = files.OpenRead(lockPath.c_str());
  if (lock < 0) {
    // No lock file: an empty directory of a run that was killed just after
    // making it (or of one about to lock it, which then makes another).
    if (files.LastError() == ENOENT) files.RemoveDirectory(dir.c_str());
    return;
  }
  if (files.TryLock(lock, lockPath.c_str()) == LockStatus::Locked) EmptyRunDirectory(files, dir);
  files.Close(lock);
}

}  // namespace

bool IsRunDirName(std::string_view name) {
  if (name.size() != kRunDirTemplate.size() ||
      name.substr(0, kRunDirPrefix.size()) != kRunDirPrefix)
    return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(kRunDirPrefix.size()), name.end(),
                     IsNameCharacter);
}

bool IsRunFileName(std::string_view name) {
  if (name == kLockFileName || name == kTempTargetName) return true;
  // A block file: eight lower-case hexadecimal digits and ".BLK".
  return name.size() == 12 && name.substr(8) == ".BLK" &&
         std::all_of(name.begin(), name.begin() + 8, IsHexDigit);
}

void RemoveLeftOvers(Conversion& run, std::string_view directory) {
  std::vector<std::string>& swept = run.runDir.Swept;
  if (std::find(swept.begin(), swept.end(), directory) != swept.end()) return;
  swept.emplace_back(directory);
  std::vector<std::string> names;
  // A directory that cannot be listed has nothing removed: the run itself
  // then finds out what it can do there.
  if (!run.files.ListDirectory(std::string(directory).c_str(), names)) return;
  for (const std::string& name : names) {
    if (IsRunDirName(name)) RemoveIfLeftOver(run.files, Join(directory, name) + "/");
  }
}

void MakeRunDirectory(Conversion& run, std::string_view directory) {
  RunPaths& p = run.paths;
  RunDirectory& d = run.runDir;
  const std::string dir(directory);
  for (int attempt = 0; attempt < kRunDirAttempts; ++attempt) {
    std::string path = Join(directory, kRunDirTemplate);
    if (!run.files.MakeTempDirectory(path.data()))
      ReportFileError(run, Error::OpeningFile, {}, WhichFile::Output, dir.c_str(),
                      run.files.LastError());
    path += '/';
    p.RunDir.Assign(path);
    d.Made = true;
    const std::string lockPath = Join(path, kLockFileName);
    FileHandle lock = kNoFile;
    const CreateStatus created = run.files.CreateNew(lockPath.c_str(), &lock);
    if (created != CreateStatus::Created) {
      const int error = run.files.LastError();
      run.files.RemoveDirectory(path.c_str());
      d.Made = false;
      // Removed as a left-over between being made and being locked.
      if (error == ENOENT) continue;
      ReportFileError(run, Error::OpeningFile, {}, WhichFile::Output, lockPath.c_str(), error);
    }
    d.LockHandle = lock;
    const LockStatus status = run.files.TryLock(lock, lockPath.c_str());
    // Where files cannot be locked, no run can remove another's directory
    // either: the run goes on without the lock.
    if (status == LockStatus::Locked || status == LockStatus::Failed) return;
    // Another run is removing the directory (it holds the lock), or has
    // removed it: leave it to that run and make another.
    run.files.Close(lock);
    d.LockHandle = kNoFile;
    d.Made = false;
  }
  ReportErrorBecause(run, Error::OpeningFile, {}, WhichFile::Output,
                     "other runs kept removing the private directory");
}

void LeaveRunDirectory(Conversion& run) {
  RunDirectory& d = run.runDir;
  if (d.Made) {
    run.files.Remove(Join(run.paths.RunDir.View(), kLockFileName).c_str());
    run.files.RemoveDirectory(run.paths.RunDir.c_str());
  }
  d.Made = false;
  if (d.LockHandle != kNoFile) run.files.Close(d.LockHandle);
  d.LockHandle = kNoFile;
}

}  // namespace dz
