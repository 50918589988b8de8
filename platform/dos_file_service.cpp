// The conversion's file services on DOS paths: each path is turned into its
// Linux path, then the operating system's files do the work.
#include <string>

#include "platform/files/files.h"
#include "platform/window.h"

namespace dz {
namespace {

class DosFiles final : public FileService {
 public:
  FileHandle OpenRead(const char* path) override {
    std::string n;
    return Map(path, &n) ? SystemFiles().OpenRead(n.c_str()) : kNoFile;
  }
  // A file is created, or emptied, under exactly the name written.
  FileHandle Create(const char* path) override {
    std::string n;
    return MapNew(path, &n) ? SystemFiles().Create(n.c_str()) : kNoFile;
  }
  CreateStatus CreateNew(const char* path, FileHandle* handle) override {
    std::string n;
    if (!MapNew(path, &n)) {
      *handle = kNoFile;
      return CreateStatus::Failed;
    }
    return SystemFiles().CreateNew(n.c_str(), handle);
  }
  FileHandle OpenReadWrite(const char* path) override {
    std::string n;
    return Map(path, &n) ? SystemFiles().OpenReadWrite(n.c_str()) : kNoFile;
  }
  long Read(FileHandle file, void* buffer, std::size_t size) override {
    return SystemFiles().Read(file, buffer, size);
  }
  long Write(FileHandle file, const void* buffer, std::size_t size) override {
    return SystemFiles().Write(file, buffer, size);
  }
  bool Close(FileHandle file) override { return SystemFiles().Close(file); }
  bool Rewind(FileHandle file) override { return SystemFiles().Rewind(file); }
  bool Remove(const char* path) override {
    std::string n;
    return Map(path, &n) && SystemFiles().Remove(n.c_str());
  }
  bool Exists(const char* path) override {
    std::string n;
    return Map(path, &n) && SystemFiles().Exists(n.c_str());
  }
  bool SameFile(const char* a, const char* b) override {
    std::string na, nb;
    return Map(a, &na) && Map(b, &nb) && SystemFiles().SameFile(na.c_str(), nb.c_str());
  }

 private:
  // Linux paths (beginning with '/') pass unchanged, so the same service
  // serves a program started with native paths.
  static bool Map(const char* path, std::string* native) {
    if (!path) return false;
    if (path[0] == '/') {
      *native = path;
      return true;
    }
    return NativePath(path, native);
  }
  static bool MapNew(const char* path, std::string* native) {
    if (path && path[0] == '/') return Map(path, native);
    return NewFileNativePath(path, native);
  }
};

}  // namespace

FileService& DosFileService() {
  static DosFiles files;  // stateless
  return files;
}

}  // namespace dz
