// The base of the tests' file-service fakes: every call goes to another file
// service (the system's files unless told otherwise), so that a fake
// overrides only the calls it changes or counts.
#pragma once

#include "platform/files/files.h"

namespace dz::test {

class ForwardingFiles : public FileService {
 public:
  explicit ForwardingFiles(FileService& inner = SystemFiles()) : inner_(inner) {}

  FileHandle OpenRead(const char* path) override { return inner_.OpenRead(path); }
  FileHandle Create(const char* path) override { return inner_.Create(path); }
  CreateStatus CreateNew(const char* path, FileHandle* handle) override {
    return inner_.CreateNew(path, handle);
  }
  FileHandle OpenReadWrite(const char* path) override { return inner_.OpenReadWrite(path); }
  long Read(FileHandle file, void* buffer, std::size_t size) override {
    return inner_.Read(file, buffer, size);
  }
  long Write(FileHandle file, const void* buffer, std::size_t size) override {
    return inner_.Write(file, buffer, size);
  }
  bool Close(FileHandle file) override { return inner_.Close(file); }
  bool Rewind(FileHandle file) override { return inner_.Rewind(file); }
  bool Remove(const char* path) override { return inner_.Remove(path); }
  bool Exists(const char* path) override { return inner_.Exists(path); }
  bool SameFile(const char* a, const char* b) override { return inner_.SameFile(a, b); }

 protected:
  FileService& inner() { return inner_; }

 private:
  FileService& inner_;
};

}  // namespace dz::test
