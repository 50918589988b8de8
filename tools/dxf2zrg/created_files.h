// What the runs in progress have made, so that a signal that ends the
// program takes it with it: the system's files with every file and
// directory a run makes noted until the run removes it or the target takes
// its name, and the thread that waits for the signals.
#pragma once

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/files/files.h"

namespace dz {

class CreatedFiles {
 public:
  void Add(const std::string& path) { files_.insert(path); }
  void Drop(const std::string& path) { files_.erase(path); }
  void AddDir(const std::string& path) { dirs_.insert(path); }
  void DropDir(const std::string& path) { dirs_.erase(path); }

  // Removes the files, then the directories. Called with mutex() held, and
  // it stays held: no run makes another file before the program ends.
  void RemoveAll();

  std::mutex& mutex() { return mutex_; }

 private:
  std::mutex mutex_;
  std::set<std::string> files_;
  std::set<std::string> dirs_;
};

// The system's files, noting in CreatedFiles what a run makes.
class TrackedFiles final : public FileService {
 public:
  explicit TrackedFiles(CreatedFiles& created) : created_(created), files_(SystemFiles()) {}

  FileHandle OpenRead(const char* path) override { return files_.OpenRead(path); }
  CreateStatus CreateNew(const char* path, FileHandle* handle) override;
  long Read(FileHandle file, void* buffer, std::size_t size) override {
    return files_.Read(file, buffer, size);
  }
  long Write(FileHandle file, const void* buffer, std::size_t size) override {
    return files_.Write(file, buffer, size);
  }
  long WriteAt(FileHandle file, std::uint64_t offset, const void* buffer,
               std::size_t size) override {
    return files_.WriteAt(file, offset, buffer, size);
  }
  bool Sync(FileHandle file) override { return files_.Sync(file); }
  bool Close(FileHandle file) override { return files_.Close(file); }
  bool Rewind(FileHandle file) override { return files_.Rewind(file); }
  bool CopyPermissions(const char* like, FileHandle file) override {
    return files_.CopyPermissions(like, file);
  }
  LockStatus TryLock(FileHandle file, const char* path) override {
    return files_.TryLock(file, path);
  }
  bool Remove(const char* path) override;
  // The target takes its name here: from then on it is no run's to remove.
  bool Rename(const char* from, const char* to) override;
  bool Exists(const char* path) override { return files_.Exists(path); }
  bool SameFile(const char* a, const char* b) override { return files_.SameFile(a, b); }
  FileKind KindOf(const char* path) override { return files_.KindOf(path); }
  long ReadLink(const char* path, char* out, std::size_t size) override {
    return files_.ReadLink(path, out, size);
  }
  bool NativePath(const char* path, bool newFile, char* out, std::size_t size) override {
    return files_.NativePath(path, newFile, out, size);
  }
  bool MakeTempDirectory(char* pathTemplate) override;
  bool RemoveDirectory(const char* path) override;
  bool ListDirectory(const char* path, std::vector<std::string>& names) override {
    return files_.ListDirectory(path, names);
  }
  int LastError() override { return files_.LastError(); }

 private:
  CreatedFiles& created_;
  FileService& files_;
};

// The signals that end the program as an interrupt does: SIGINT, SIGTERM,
// SIGHUP (the terminal went away) and SIGQUIT. A thread of its own takes
// them: it removes what the runs in progress have made, calls beforeExit
// with the signal, and ends the program by the same signal, so that the
// caller sees the conventional status. A signal that whoever started the
// program ignores stays ignored. Without a thread (none can be started) the
// signals keep their default action: a run ended so leaves its private
// directory, which the next run there removes.
void StartSignalWatch(CreatedFiles& created, std::function<void(int)> beforeExit = {});

}  // namespace dz
