// File services of the converter: open, create, read, write, close, delete
// and test files. Everything goes through FileService so that tests and the
// fuzzer can put their own files (and failures) underneath.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dz {

using FileHandle = int;
inline constexpr FileHandle kNoFile = -1;

enum class CreateStatus { Created, Exists, Failed };

class FileService {
 public:
  virtual ~FileService() = default;

  // Opens an existing file for reading.
  virtual FileHandle OpenRead(const char* path) = 0;
  // Creates a file for writing, or empties an existing one (read and write
  // permission for everyone, less the umask).
  virtual FileHandle Create(const char* path) = 0;
  // Creates a new file for reading and writing; fails with Exists when the
  // name is taken (by a file, a directory or a link, which is never followed).
  virtual CreateStatus CreateNew(const char* path, FileHandle* handle) = 0;
  // Opens an existing file for reading and writing at position 0, without
  // creating or emptying it.
  virtual FileHandle OpenReadWrite(const char* path) = 0;

  // Number of bytes read, 0 at the end of the file, -1 on an error.
  virtual long Read(FileHandle file, void* buffer, std::size_t size) = 0;
  // Number of bytes written (short on a full disk), -1 on an error.
  virtual long Write(FileHandle file, const void* buffer, std::size_t size) = 0;
  virtual bool Close(FileHandle file) = 0;
  // Sets a file opened for reading back to its start; false when the file
  // service cannot (the caller then closes and opens the file again).
  virtual bool Rewind(FileHandle file) = 0;

  virtual bool Remove(const char* path) = 0;
  virtual bool Exists(const char* path) = 0;
  // True when both names exist and are the same file.
  virtual bool SameFile(const char* a, const char* b) = 0;
};

// The operating system's files.
FileService& SystemFiles();

}  // namespace dz
