// File services of the converter: open, create, read, write, close, delete,
// rename and test files; make, list and remove directories; lock a file.
// Everything goes through FileService so that tests and the fuzzer can put
// their own files (and failures) underneath.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dz {

using FileHandle = int;
inline constexpr FileHandle kNoFile = -1;

enum class CreateStatus { Created, Exists, Failed };

// What a path names, links followed.
enum class FileKind {
  Missing,  // nothing (a dangling link included)
  Regular,
  Directory,
  Fifo,
  CharDevice,
  BlockDevice,
  Socket,
  Unknown,  // the path cannot be examined (LastError says why)
};

enum class LockStatus {
  Locked,  // the caller holds the lock until it closes the file
  Busy,    // another open file holds it
  Gone,    // locked, but the path no longer names the file locked
  Failed,
};

class FileService {
 public:
  virtual ~FileService() = default;

  // Opens an existing file for reading.
  virtual FileHandle OpenRead(const char* path) = 0;
  // Creates a new file for reading and writing (read and write permission
  // for everyone, less the umask); fails with Exists when the name is taken
  // (by a file, a directory or a link, which is never followed).
  virtual CreateStatus CreateNew(const char* path, FileHandle* handle) = 0;

  // Number of bytes read, 0 at the end of the file, -1 on an error.
  virtual long Read(FileHandle file, void* buffer, std::size_t size) = 0;
  // Number of bytes written (short on a full disk), -1 on an error.
  virtual long Write(FileHandle file, const void* buffer, std::size_t size) = 0;
  // Writes at offset, leaving the position where it is; as Write otherwise.
  virtual long WriteAt(FileHandle file, std::uint64_t offset, const void* buffer,
                       std::size_t size) = 0;
  // Makes the file's bytes durable (they survive a power cut).
  virtual bool Sync(FileHandle file) = 0;
  // Starts writing the bytes at offset (length of them) to the disk without
  // waiting for them, so that a Sync later has less to wait for; nothing
  // else changes, and a failure to write them shows at that Sync. False
  // when nothing was started (the file service has no such call).
  virtual bool StartWriteBack(FileHandle /*file*/, std::uint64_t /*offset*/,
                              std::uint64_t /*length*/) {
    return false;
  }
  virtual bool Close(FileHandle file) = 0;
  // Sets a file back to its start; false when the file service cannot (the
  // caller then closes and opens the file again).
  virtual bool Rewind(FileHandle file) = 0;
  // Gives the open file the permissions of the file at like (best effort:
  // false when they cannot be read or set).
  virtual bool CopyPermissions(const char* like, FileHandle file) = 0;
  // Takes the exclusive lock of the file open as file at path, without
  // waiting. The lock lasts until the file is closed.
  virtual LockStatus TryLock(FileHandle file, const char* path) = 0;

  virtual bool Remove(const char* path) = 0;
  // Puts from in the place of to, in one step: to names either its old file
  // or from's, never anything in between. Both lie in one directory tree of
  // one file system.
  virtual bool Rename(const char* from, const char* to) = 0;
  // True when the name is taken (a link is not followed).
  virtual bool Exists(const char* path) = 0;
  // True when both names exist and are the same file.
  virtual bool SameFile(const char* a, const char* b) = 0;
  virtual FileKind KindOf(const char* path) = 0;
  // The text of the link at path, zero-terminated in out (at most size - 1
  // characters); -1 when path is no link or the text does not fit.
  virtual long ReadLink(const char* path, char* out, std::size_t size) = 0;
  // A path of the file service (the desktop program's DOS paths) as the
  // operating system names it, zero-terminated in out; false when it cannot
  // be mapped or does not fit. newFile: the path of a file that may be
  // created, whose own name is then taken exactly as written.
  virtual bool NativePath(const char* path, bool newFile, char* out, std::size_t size) = 0;

  // Makes a new directory that only its owner may use: the "XXXXXX" that
  // pathTemplate ends with is replaced by characters that make the name new.
  virtual bool MakeTempDirectory(char* pathTemplate) = 0;
  // Removes an empty directory.
  virtual bool RemoveDirectory(const char* path) = 0;
  // The names in a directory, "." and ".." left out.
  virtual bool ListDirectory(const char* path, std::vector<std::string>& names) = 0;

  // Why the last call of this thread that failed did fail: an errno value,
  // 0 when there is none to give.
  virtual int LastError() = 0;
};

// The operating system's files.
FileService& SystemFiles();

}  // namespace dz
