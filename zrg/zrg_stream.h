// Streaming ZRG reader: the header first, then one record at a time, from a
// file or from bytes in memory. Memory stays bounded whatever the file's
// size: one record is held at a time, and of a record longer than any kind
// needs only its first kMaxKeptEntries entries are kept.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "zrg/zrg_reader.h"

namespace dz {

// The largest file the format can describe: FileLength is 32 bits.
inline constexpr uint64_t kMaxZrgFileSize = 0xFFFFFFFFull;
// Entries kept of one record; the longest record a kind allows has 19.
inline constexpr std::size_t kMaxKeptEntries = 2000;

// Where the bytes come from.
class ZrgSource {
 public:
  virtual ~ZrgSource() = default;
  // Up to n bytes; fewer only at the end of the bytes or on a read error.
  virtual std::size_t Read(uint8_t* out, std::size_t n) = 0;
  // Passes over n bytes; false when fewer were there.
  virtual bool Skip(uint64_t n);
  // Back to the first byte; false when the source cannot go back.
  virtual bool Rewind() = 0;
  // The reason of a failed read, empty when none failed.
  virtual std::string Error() const { return {}; }
};

class ZrgMemorySource final : public ZrgSource {
 public:
  explicit ZrgMemorySource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  std::size_t Read(uint8_t* out, std::size_t n) override;
  bool Skip(uint64_t n) override;
  bool Rewind() override;

 private:
  std::span<const uint8_t> bytes_;
  std::size_t pos_ = 0;
};

// Reads a FILE it does not own, from its current position.
class ZrgFileSource final : public ZrgSource {
 public:
  explicit ZrgFileSource(std::FILE* file) : file_(file) {}
  std::size_t Read(uint8_t* out, std::size_t n) override;
  bool Skip(uint64_t n) override;
  bool Rewind() override;
  std::string Error() const override { return error_; }

 private:
  std::FILE* file_;
  std::string error_;
};

// A ZRG file opened for reading: a regular file of at most 4 GiB.
struct ZrgOpenFile {
  std::FILE* File = nullptr;
  uint64_t Size = 0;
  ZrgOpenFile() = default;
  ZrgOpenFile(const ZrgOpenFile&) = delete;
  ZrgOpenFile& operator=(const ZrgOpenFile&) = delete;
  ~ZrgOpenFile();
};

// Opens path without blocking on a FIFO or device; refuses what is not a
// regular file and files larger than the format allows. False with a
// message ("cannot open \"x\": No such file or directory") when it cannot.
bool OpenZrgFile(const std::string& path, ZrgOpenFile& file, std::string& error);

class ZrgStream {
 public:
  // size: the number of bytes the source holds from its current position.
  ZrgStream(ZrgSource& source, uint64_t size) : source_(source), size_(size) {}

  // Reads the 796-byte header. False, with the problem added, when the file
  // is shorter. Call it first, and again after Rewind.
  bool ReadHeader(std::vector<ZrgViolation>& problems);
  // Reads the next record into record; false at the end. Whatever kept the
  // bytes from reading as a whole record is added to problems: a record cut
  // short is still returned with the entries that are there.
  bool Next(ZrgRecord& record, std::vector<ZrgViolation>& problems);
  // Back to the start of the file; ReadHeader comes next.
  bool Rewind();

  uint64_t Size() const { return size_; }
  bool HasHeader() const { return hasHeader_; }
  const ZrgHeader& Header() const { return header_; }
  const std::array<uint8_t, header_field::End>& HeaderBytes() const { return headerBytes_; }
  // The reason of a failed read of the source, empty when none failed.
  std::string ReadError() const { return source_.Error(); }

 private:
  bool ReadExactly(uint8_t* out, std::size_t n);

  ZrgSource& source_;
  uint64_t size_;
  uint64_t pos_ = 0;
  int index_ = 0;
  bool hasHeader_ = false;
  bool done_ = false;
  ZrgHeader header_;
  std::array<uint8_t, header_field::End> headerBytes_{};
};

// One pass over a stream from its header on: every violation CheckZrg
// reports, in the same order, as it is found, and every record read (also
// records that have violations). Returns the number of violations.
using ViolationSink = std::function<void(const ZrgViolation&)>;
using RecordSink = std::function<void(const ZrgRecord&)>;
std::size_t CheckZrgStream(ZrgStream& stream, const ViolationSink& onViolation,
                           const RecordSink& onRecord = {});

// Whether the file starts as a ZRG file does: its first bytes (up to the
// whole magic text) are the magic text's.
bool HasZrgMagic(std::span<const uint8_t> start);

}  // namespace dz
