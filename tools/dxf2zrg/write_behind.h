// A target written behind: every target is synced before it takes its name,
// and that sync of a large file would wait for all of its bytes at the end,
// with the worker idle. Every kWriteBehindStep bytes written, the disk is
// asked to start writing what was written so far, without waiting; the sync
// at the end then waits only for the rest. What reaches the final name, and
// when, stays the same: a whole file, synced.
#pragma once

#include <cstdint>

#include "platform/files/forwarding_files.h"

namespace dz {

inline constexpr std::uint64_t kWriteBehindStep = std::uint64_t{8} << 20;

// The files of one conversion context: the target of the run in progress
// (the file a run creates as its private directory's target) written
// behind, every other file as it is.
class WriteBehindFiles final : public ForwardingFiles {
 public:
  using ForwardingFiles::ForwardingFiles;

  // Whether the targets created from now on are written behind; not one
  // that is copied to a stream and removed, which is never synced.
  void SetEnabled(bool enabled) { enabled_ = enabled; }

  CreateStatus CreateNew(const char* path, FileHandle* handle) override;
  long Write(FileHandle file, const void* buffer, std::size_t size) override;
  bool Close(FileHandle file) override;

 private:
  bool enabled_ = true;
  FileHandle target_ = kNoFile;
  std::uint64_t written_ = 0;  // bytes written to target_ in a row
  std::uint64_t started_ = 0;  // the first of them whose writing was not started
};

}  // namespace dz
