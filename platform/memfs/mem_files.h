// In-memory files with fault injection, for the tests and the fuzzer: a
// FileService whose files are byte strings, whose calls are logged, and whose
// Nth call of a kind (or of any kind) can be made to fail.
//
// Directories are implied by the paths of the files in them ("/mem/" exists
// while "/mem/IN.DXF" does) or made explicitly; "/" always exists. A file
// can be created only in a directory that exists and is not read-only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/files/files.h"

namespace dz {

// The kinds of call that can be made to fail.
enum class FileCall {
  OpenRead,
  CreateNew,
  Read,
  Write,
  WriteAt,
  Sync,
  Close,
  TryLock,
  Remove,
  Rename,
  KindOf,
  ReadLink,
  MakeTempDirectory,
  RemoveDirectory,
  ListDirectory,
};
inline constexpr int kFileCallKinds = 15;

const char* FileCallName(FileCall call);

class MemFiles final : public FileService {
 public:
  struct LoggedCall {
    FileCall call;
    std::string path;  // the file the call worked on
    bool failed;       // made to fail by an injected fault
  };

  MemFiles() = default;

  // Files.
  void Put(const std::string& path, std::string bytes);
  // A file of another kind than Regular (a FIFO, a device), empty.
  void PutSpecial(const std::string& path, FileKind kind);
  // A symbolic link holding target (relative to the link's directory unless
  // it starts with "/").
  void PutLink(const std::string& path, const std::string& target);
  void PutDirectory(const std::string& path);
  // Files and directories cannot be created directly in path.
  void SetReadOnly(const std::string& directory);
  bool Has(const std::string& path) const { return files_.count(path) != 0; }
  bool HasDirectory(const std::string& path) const;
  const std::string& Get(const std::string& path) const;
  // Names of all files and links, sorted.
  std::vector<std::string> Names() const;
  // Directories made by MakeTempDirectory or PutDirectory, sorted.
  std::vector<std::string> Directories() const;
  // Number of handles still open.
  int OpenHandles() const;

  // Faults. FailNth(kind, n) fails the nth call of that kind from now on
  // (counting from 1); FailCall(n) fails the nth call of any kind. A fault
  // hits once. ClearFaults also restarts the counts.
  void FailNth(FileCall kind, int n);
  void FailCall(int n);
  // Every call after the first n fails, except the removals, so that a run
  // that would go on for ever ends, and still cleans up (0: no budget).
  void SetCallBudget(int n) { budget_ = n; }
  // The total size of all files may not exceed limit bytes: a write that
  // would pass it writes what fits and reports the short count.
  void SetSizeLimit(std::size_t limit) { sizeLimit_ = limit; }
  // At most this many bytes per Read call (0: no limit), so that a small
  // input takes many reads.
  void SetReadChunk(std::size_t chunk) { readChunk_ = chunk; }
  void ClearFaults();

  const std::vector<LoggedCall>& Log() const { return log_; }
  void ClearLog() { log_.clear(); }
  // The log costs time; the fuzzer does without it.
  void SetLogging(bool on) { logging_ = on; }
  // Number of calls that an injected fault made fail.
  int FaultsHit() const { return faultsHit_; }

  FileHandle OpenRead(const char* path) override;
  CreateStatus CreateNew(const char* path, FileHandle* handle) override;
  long Read(FileHandle file, void* buffer, std::size_t size) override;
  long Write(FileHandle file, const void* buffer, std::size_t size) override;
  long WriteAt(FileHandle file, std::uint64_t offset, const void* buffer,
               std::size_t size) override;
  bool Sync(FileHandle file) override;
  bool Close(FileHandle file) override;
  // Back to the start of a file open for reading; never made to fail.
  bool Rewind(FileHandle file) override;
  // Files here have no permissions: nothing to copy.
  bool CopyPermissions(const char*, FileHandle) override { return true; }
  LockStatus TryLock(FileHandle file, const char* path) override;
  bool Remove(const char* path) override;
  bool Rename(const char* from, const char* to) override;
  bool Exists(const char* path) override;
  bool SameFile(const char* a, const char* b) override;
  FileKind KindOf(const char* path) override;
  long ReadLink(const char* path, char* out, std::size_t size) override;
  bool NativePath(const char* path, bool newFile, char* out, std::size_t size) override;
  bool MakeTempDirectory(char* pathTemplate) override;
  bool RemoveDirectory(const char* path) override;
  bool ListDirectory(const char* path, std::vector<std::string>& names) override;
  int LastError() override { return lastError_; }

 private:
  struct Node {
    std::string bytes;
    FileKind kind = FileKind::Regular;
    FileHandle lockHolder = kNoFile;
  };
  struct Open {
    std::string path;
    std::shared_ptr<Node> node;
    std::size_t pos = 0;
  };

  // Counts the call and logs it; true when a fault hits it (LastError EIO).
  bool Hit(FileCall call, const std::string& path);
  // Sets LastError and gives back value.
  template <typename T>
  T Failed(int error, T value) {
    lastError_ = error;
    return value;
  }
  FileHandle NewHandle(const std::string& path, std::shared_ptr<Node> node);
  Open* Find(FileHandle file);
  std::size_t TotalSize() const;
  // The path with its links followed; empty after too many links.
  std::string Resolve(const std::string& path) const;
  bool DirectoryExists(const std::string& path) const;
  // The names directly in dir (a path without a final "/").
  std::vector<std::string> Children(const std::string& dir) const;
  // Why a new entry cannot go at path (0: it can).
  int CannotCreate(const std::string& path) const;
  long WriteBytes(Open& open, std::size_t at, const void* buffer, std::size_t size);

  std::map<std::string, std::shared_ptr<Node>> files_;
  std::map<std::string, std::string> links_;
  std::set<std::string> directories_;  // without a final "/"
  std::set<std::string> readOnly_;
  std::vector<std::unique_ptr<Open>> handles_;  // index + 3 is the handle
  std::vector<LoggedCall> log_;
  int counts_[kFileCallKinds] = {};
  int failAt_[kFileCallKinds] = {};
  int totalCount_ = 0;
  int failTotalAt_ = 0;
  std::size_t sizeLimit_ = SIZE_MAX;
  std::size_t readChunk_ = 0;
  int budget_ = 0;
  bool logging_ = true;
  int faultsHit_ = 0;
  int lastError_ = 0;
  unsigned tempCounter_ = 0;
};

}  // namespace dz
