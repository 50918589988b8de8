// File services on DOS-form paths.
#include "shell/dos_files.h"

#include <string>

#include "platform/window.h"

namespace dz {
namespace {

class DosFileService final : public FileService {
 public:
  FileHandle OpenRead(const char* path) override {
    std::string native;
    return NativePath(path, &native) ? SystemFiles().OpenRead(native.c_str()) : -1;
  }
  FileHandle Create(const char* path) override {
    std::string native;
    return NativePath(path, &native) ? SystemFiles().Create(native.c_str()) : -1;
  }
  CreateStatus CreateNew(const char* path, FileHandle* handle) override {
    std::string native;
    if (!NativePath(path, &native)) return CreateStatus::Failed;
    return SystemFiles().CreateNew(native.c_str(), handle);
  }
  FileHandle OpenReadWrite(const char* path) override {
    std::string native;
    return NativePath(path, &native) ? SystemFiles().OpenReadWrite(native.c_str()) : -1;
  }
  long Read(FileHandle file, void* buffer, std::size_t size) override {
    return SystemFiles().Read(file, buffer, size);
  }
  long Write(FileHandle file, const void* buffer, std::size_t size) override {
    return SystemFiles().Write(file, buffer, size);
  }
  bool Close(FileHandle file) override { return SystemFiles().Close(file); }
  bool Remove(const char* path) override {
    std::string native;
    return NativePath(path, &native) && SystemFiles().Remove(native.c_str());
  }
  bool Exists(const char* path) override {
    std::string native;
    return NativePath(path, &native) && SystemFiles().Exists(native.c_str());
  }
  bool SameFile(const char* a, const char* b) override {
    std::string na, nb;
    return NativePath(a, &na) && NativePath(b, &nb) &&
           SystemFiles().SameFile(na.c_str(), nb.c_str());
  }
};

// Holds no state: every call maps and delegates.
DosFileService kDosFiles;

}  // namespace

FileService& DosFiles() {
  return kDosFiles;
}

}  // namespace dz
