// The operating system's files, through POSIX calls.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/files/files.h"

namespace dz {
namespace {

class PosixFiles final : public FileService {
 public:
  // A directory opens for reading here but is no file that can be read.
  FileHandle OpenRead(const char* path) override {
    int fd = Retry([&] { return ::open(path, O_RDONLY | O_CLOEXEC); });
    struct stat st;
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd);
      errno = EISDIR;
      return kNoFile;
    }
    return fd;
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

  long Read(FileHandle file, void* buffer, std::size_t size) override {
    ssize_t n;
    do n = ::read(file, buffer, size);
    while (n < 0 && errno == EINTR);
    return static_cast<long>(n);
  }

  long Write(FileHandle file, const void* buffer, std::size_t size) override {
    return WriteAll(size, [&](std::size_t done) {
      return ::write(file, static_cast<const char*>(buffer) + done, size - done);
    });
  }

  long WriteAt(FileHandle file, std::uint64_t offset, const void* buffer,
               std::size_t size) override {
    return WriteAll(size, [&](std::size_t done) {
      return ::pwrite(file, static_cast<const char*>(buffer) + done, size - done,
                      static_cast<off_t>(offset + done));
    });
  }

  bool Sync(FileHandle file) override {
    int r;
    do r = ::fsync(file);
    while (r != 0 && errno == EINTR);
    return r == 0;
  }

  // A hint: it leaves errno as it was.
  bool StartWriteBack(FileHandle file, std::uint64_t offset, std::uint64_t length) override {
#ifdef __linux__
    const int error = errno;
    const bool started = ::sync_file_range(file, static_cast<off_t>(offset),
                                           static_cast<off_t>(length), SYNC_FILE_RANGE_WRITE) == 0;
    errno = error;
    return started;
#else
    return false;
#endif
  }

  bool Close(FileHandle file) override { return ::close(file) == 0 || errno == EINTR; }

  bool Rewind(FileHandle file) override { return ::lseek(file, 0, SEEK_SET) == 0; }

  bool CopyPermissions(const char* like, FileHandle file) override {
    struct stat st;
    return ::stat(like, &st) == 0 && ::fchmod(file, st.st_mode & 07777) == 0;
  }

  LockStatus TryLock(FileHandle file, const char* path) override {
    int r;
    do r = ::flock(file, LOCK_EX | LOCK_NB);
    while (r != 0 && errno == EINTR);
    if (r != 0) return errno == EWOULDBLOCK ? LockStatus::Busy : LockStatus::Failed;
    struct stat held, named;
    if (::fstat(file, &held) != 0) return LockStatus::Failed;
    if (::lstat(path, &named) != 0 || held.st_dev != named.st_dev || held.st_ino != named.st_ino)
      return LockStatus::Gone;
    return LockStatus::Locked;
  }

  bool Remove(const char* path) override { return ::unlink(path) == 0; }

  bool Rename(const char* from, const char* to) override { return ::rename(from, to) == 0; }

  bool Exists(const char* path) override {
    struct stat st;
    return ::lstat(path, &st) == 0;
  }

  bool SameFile(const char* a, const char* b) override {
    struct stat sa, sb;
    if (::stat(a, &sa) != 0 || ::stat(b, &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }

  FileKind KindOf(const char* path) override {
    struct stat st;
    if (::stat(path, &st) != 0) {
      if (errno == ENOENT) return FileKind::Missing;
      return FileKind::Unknown;
    }
    if (S_ISREG(st.st_mode)) return FileKind::Regular;
    if (S_ISDIR(st.st_mode)) return FileKind::Directory;
    if (S_ISFIFO(st.st_mode)) return FileKind::Fifo;
    if (S_ISCHR(st.st_mode)) return FileKind::CharDevice;
    if (S_ISBLK(st.st_mode)) return FileKind::BlockDevice;
    if (S_ISSOCK(st.st_mode)) return FileKind::Socket;
    return FileKind::Unknown;
  }

  long ReadLink(const char* path, char* out, std::size_t size) override {
    if (size == 0) return -1;
    const ssize_t n = ::readlink(path, out, size);
    if (n < 0) return -1;
    if (static_cast<std::size_t>(n) >= size) {
      errno = ENAMETOOLONG;
      return -1;
    }
    out[n] = '\0';
    return static_cast<long>(n);
  }

  bool NativePath(const char* path, bool /*newFile*/, char* out, std::size_t size) override {
    const std::size_t n = std::strlen(path);
    if (n >= size) return false;
    std::memcpy(out, path, n + 1);
    return true;
  }

  bool MakeTempDirectory(char* pathTemplate) override { return ::mkdtemp(pathTemplate) != nullptr; }

  bool RemoveDirectory(const char* path) override { return ::rmdir(path) == 0; }

  bool ListDirectory(const char* path, std::vector<std::string>& names) override {
    names.clear();
    DIR* dir = ::opendir(path);
    if (!dir) return false;
    errno = 0;
    while (const dirent* e = ::readdir(dir)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
        names.emplace_back(e->d_name);
    }
    const int error = errno;
    ::closedir(dir);
    errno = error;
    return error == 0;
  }

  int LastError() override { return errno; }

 private:
  template <typename F>
  static int Retry(F f) {
    int fd;
    do fd = f();
    while (fd < 0 && errno == EINTR);
    return fd;
  }

  // Writes until size bytes are written, the disk is full (a short count)
  // or an error ends it (-1 when nothing was written).
  template <typename F>
  static long WriteAll(std::size_t size, F writeFrom) {
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = writeFrom(done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return done > 0 ? static_cast<long>(done) : -1;
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    return static_cast<long>(done);
  }
};

}  // namespace

FileService& SystemFiles() {
  static PosixFiles files;  // stateless
  return files;
}

}  // namespace dz
