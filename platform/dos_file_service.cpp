// The conversion's file services on DOS paths: each path is turned into its
// Linux path, then the operating system's files do the work.
#include <string>
#include <vector>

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
  CreateStatus CreateNew(const char* path, FileHandle* handle) override {
    std::string n;
    if (!MapNew(path, &n)) {
      *handle = kNoFile;
      return CreateStatus::Failed;
    }
    return SystemFiles().CreateNew(n.c_str(), handle);
  }
  long Read(FileHandle file, void* buffer, std::size_t size) override {
    return SystemFiles().Read(file, buffer, size);
  }
  long Write(FileHandle file, const void* buffer, std::size_t size) override {
    return SystemFiles().Write(file, buffer, size);
  }
  long WriteAt(FileHandle file, std::uint64_t offset, const void* buffer,
               std::size_t size) override {
    return SystemFiles().WriteAt(file, offset, buffer, size);
  }
  bool Sync(FileHandle file) override { return SystemFiles().Sync(file); }
  bool Close(FileHandle file) override { return SystemFiles().Close(file); }
  bool Rewind(FileHandle file) override { return SystemFiles().Rewind(file); }
  bool CopyPermissions(const char* like, FileHandle file) override {
    std::string n;
    return Map(like, &n) && SystemFiles().CopyPermissions(n.c_str(), file);
  }
  LockStatus TryLock(FileHandle file, const char* path) override {
    std::string n;
    return Map(path, &n) ? SystemFiles().TryLock(file, n.c_str()) : LockStatus::Failed;
  }
  bool Remove(const char* path) override {
    std::string n;
    return Map(path, &n) && SystemFiles().Remove(n.c_str());
  }
  bool Rename(const char* from, const char* to) override {
    std::string nf, nt;
    return Map(from, &nf) && Map(to, &nt) && SystemFiles().Rename(nf.c_str(), nt.c_str());
  }
  bool Exists(const char* path) override {
    std::string n;
    return Map(path, &n) && SystemFiles().Exists(n.c_str());
  }
  bool SameFile(const char* a, const char* b) override {
    std::string na, nb;
    return Map(a, &na) && Map(b, &nb) && SystemFiles().SameFile(na.c_str(), nb.c_str());
  }
  FileKind KindOf(const char* path) override {
    std::string n;
    return Map(path, &n) ? SystemFiles().KindOf(n.c_str()) : FileKind::Unknown;
  }
  long ReadLink(const char* path, char* out, std::size_t size) override {
    std::string n;
    return Map(path, &n) ? SystemFiles().ReadLink(n.c_str(), out, size) : -1;
  }
  // The run maps its paths once, when it starts, and works on the Linux
  // paths from then on: a directory that appears while it runs cannot make
  // a DOS path name another file.
  bool NativePath(const char* path, bool newFile, char* out, std::size_t size) override {
    std::string n;
    return (newFile ? MapNew(path, &n) : Map(path, &n)) &&
           SystemFiles().NativePath(n.c_str(), newFile, out, size);
  }
  bool MakeTempDirectory(char* pathTemplate) override {
    return pathTemplate[0] == '/' && SystemFiles().MakeTempDirectory(pathTemplate);
  }
  bool RemoveDirectory(const char* path) override {
    std::string n;
    return Map(path, &n) && SystemFiles().RemoveDirectory(n.c_str());
  }
  bool ListDirectory(const char* path, std::vector<std::string>& names) override {
    std::string n;
    return Map(path, &n) && SystemFiles().ListDirectory(n.c_str(), names);
  }
  int LastError() override { return SystemFiles().LastError(); }

 private:
  // Linux paths (beginning with '/') pass unchanged, so the same service
  // serves a program started with native paths.
  static bool Map(const char* path, std::string* native) {
    if (!path) return false;
    if (path[0] == '/') {
      *native = path;
      return true;
    }
    return dz::NativePath(path, native);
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
