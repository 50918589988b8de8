// In-memory files with fault injection, for the tests and the fuzzer: a
// FileService whose files are byte strings, whose calls are logged, and whose
// Nth call of a kind (or of any kind) can be made to fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/files.h"

namespace dz {

// The kinds of call that can be made to fail.
enum class FileCall { OpenRead, Create, CreateNew, OpenReadWrite, Read, Write, Close, Remove };
inline constexpr int kFileCallKinds = 8;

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
  bool Has(const std::string& path) const { return files_.count(path) != 0; }
  const std::string& Get(const std::string& path) const;
  // Names of all files, sorted.
  std::vector<std::string> Names() const;
  // Number of handles still open.
  int OpenHandles() const;

  // Faults. FailNth(kind, n) fails the nth call of that kind from now on
  // (counting from 1); FailCall(n) fails the nth call of any kind. A fault
  // hits once. ClearFaults also restarts the counts.
  void FailNth(FileCall kind, int n);
  void FailCall(int n);
  // Every call after the first n fails, except Remove, so that a run that
  // would go on for ever ends, and still cleans up (0: no budget).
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
  FileHandle Create(const char* path) override;
  CreateStatus CreateNew(const char* path, FileHandle* handle) override;
  FileHandle OpenReadWrite(const char* path) override;
  long Read(FileHandle file, void* buffer, std::size_t size) override;
  long Write(FileHandle file, const void* buffer, std::size_t size) override;
  bool Close(FileHandle file) override;
  // Back to the start of a file open for reading; never made to fail.
  bool Rewind(FileHandle file) override;
  bool Remove(const char* path) override;
  bool Exists(const char* path) override;
  bool SameFile(const char* a, const char* b) override;

 private:
  struct Open {
    std::string path;
    std::shared_ptr<std::string> bytes;
    std::size_t pos = 0;
    bool canRead = false;
    bool canWrite = false;
  };

  // Counts the call and logs it; true when a fault hits it.
  bool Hit(FileCall call, const std::string& path);
  FileHandle NewHandle(const std::string& path, std::shared_ptr<std::string> bytes, bool canRead,
                       bool canWrite);
  Open* Find(FileHandle file);
  std::size_t TotalSize() const;

  std::map<std::string, std::shared_ptr<std::string>> files_;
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
};

}  // namespace dz
