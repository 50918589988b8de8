// The operating system's files, through POSIX calls.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/files.h"

namespace dz {
namespace {

class PosixFiles final : public FileService {
 public:
  FileHandle OpenRead(const char* path) override {
    return Retry([&] { return ::open(path, O_RDONLY | O_CLOEXEC); });
  }

  FileHandle Create(const char* path) override {
    return Retry([&] { return ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666); });
  }

  CreateStatus CreateNew(const char* path, FileHandle* handle) override {
    int fd = Retry(
        [&] { return ::open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666); });
    if (fd >= 0) {
      *handle = fd;
      return CreateStatus::Created;
    }
    *handle = kNoFile;
    return errno == EEXIST ? CreateStatus::Exists : CreateStatus::Failed;
  }

  FileHandle OpenReadWrite(const char* path) override {
    return Retry([&] { return ::open(path, O_RDWR | O_CLOEXEC); });
  }

  long Read(FileHandle file, void* buffer, std::size_t size) override {
    ssize_t n;
    do n = ::read(file, buffer, size);
    while (n < 0 && errno == EINTR);
    return static_cast<long>(n);
  }

  long Write(FileHandle file, const void* buffer, std::size_t size) override {
    const char* p = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
      ssize_t n = ::write(file, p + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return done > 0 ? static_cast<long>(done) : -1;
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    return static_cast<long>(done);
  }

  bool Close(FileHandle file) override { return ::close(file) == 0 || errno == EINTR; }

  bool Remove(const char* path) override { return ::unlink(path) == 0; }

  bool Exists(const char* path) override {
    struct stat st;
    return ::lstat(path, &st) == 0;
  }

  bool SameFile(const char* a, const char* b) override {
    struct stat sa, sb;
    if (::stat(a, &sa) != 0 || ::stat(b, &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }

 private:
  template <typename F>
  static int Retry(F f) {
    int fd;
    do fd = f();
    while (fd < 0 && errno == EINTR);
    return fd;
  }
};

}  // namespace

FileService& SystemFiles() {
  static PosixFiles files;  // stateless
  return files;
}

}  // namespace dz
