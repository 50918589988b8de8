// A file service that hands every call to another one (the system's files
// unless told otherwise), so that a service that changes or notes a few
// calls overrides only those.
#pragma once

#include "platform/files/files.h"

namespace dz {

class ForwardingFiles : public FileService {
 public:
  explicit ForwardingFiles(FileService& inner = SystemFiles()) : inner_(inner) {}

  FileHandle OpenRead(const char* path) override { return inner_.OpenRead(path); }
  CreateStatus CreateNew(const char* path, FileHandle* handle) override {
    return inner_.CreateNew(path, handle);
  }
  long Read(FileHandle file, void* buffer, std::size_t size) override {
    return inner_.Read(file, buffer, size);
  }
  long Write(FileHandle file, const void* buffer, std::size_t size) override {
    return inner_.Write(file, buffer, size);
  }
  long WriteAt(FileHandle file, std::uint64_t offset, const void* buffer,
               std::size_t size) override {
    return inner_.WriteAt(file, offset, buffer, size);
  }
  bool Sync(FileHandle file) override { return inner_.Sync(file); }
  bool StartWriteBack(FileHandle file, std::uint64_t offset, std::uint64_t length) override {
    return inner_.StartWriteBack(file, offset, length);
  }
  bool Close(FileHandle file) override { return inner_.Close(file); }
  bool Rewind(FileHandle file) override { return inner_.Rewind(file); }
  bool CopyPermissions(const char* like, FileHandle file) override {
    return inner_.CopyPermissions(like, file);
  }
  LockStatus TryLock(FileHandle file, const char* path) override {
    return inner_.TryLock(file, path);
  }
  bool Remove(const char* path) override { return inner_.Remove(path); }
  bool Rename(const char* from, const char* to) override { return inner_.Rename(from, to); }
  bool Exists(const char* path) override { return inner_.Exists(path); }
  bool SameFile(const char* a, const char* b) override { return inner_.SameFile(a, b); }
  FileKind KindOf(const char* path) override { return inner_.KindOf(path); }
  long ReadLink(const char* path, char* out, std::size_t size) override {
    return inner_.ReadLink(path, out, size);
  }
  bool NativePath(const char* path, bool newFile, char* out, std::size_t size) override {
    return inner_.NativePath(path, newFile, out, size);
  }
  bool MakeTempDirectory(char* pathTemplate) override {
    return inner_.MakeTempDirectory(pathTemplate);
  }
  bool RemoveDirectory(const char* path) override { return inner_.RemoveDirectory(path); }
  bool ListDirectory(const char* path, std::vector<std::string>& names) override {
    return inner_.ListDirectory(path, names);
  }
  int LastError() override { return inner_.LastError(); }

 protected:
  FileService& inner() { return inner_; }

 private:
  FileService& inner_;
};

}  // namespace dz
