// Streaming ZRG reader: decodes the header and one record after the other.
#include "zrg/zrg_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "zrg/bytes.h"
#include "zrg/records.h"
#include "zrg/zrg_printf.h"

namespace dz {
namespace {

constexpr std::size_t kHeaderSize = header_field::End;
constexpr std::size_t kRecordHeader = kRecordHeaderSize;
constexpr std::size_t kEntry = kEntrySize;

// The characters of a fixed-size text field up to its terminator.
std::string FieldText(const uint8_t* field, std::size_t size) {
  std::size_t n = 0;
  while (n < size && field[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(field), n);
}

ZrgHeader DecodeHeader(const uint8_t* h) {
  using namespace header_field;
  ZrgHeader header;
  header.Magic = FieldText(h + Magic, kMagicFieldSize);
  header.FileLength = GetU32(h + FileLength);
  header.HeaderSize = GetU16(h + HeaderSize);
  header.DrawingName = FieldText(h + DrawingName, kHeaderTextSize);
  header.TextField2 = FieldText(h + TextField2, kHeaderTextSize);
  header.CreatorText = FieldText(h + CreatorText, kHeaderTextSize);
  header.TextField4 = FieldText(h + TextField4, kHeaderTextSize);
  header.TextField5 = FieldText(h + TextField5, kHeaderTextSize);
  header.DateText1 = FieldText(h + DateText1, kHeaderTextSize);
  header.DateText2 = FieldText(h + DateText2, kHeaderTextSize);
  header.ProgramText = FieldText(h + ProgramText, kHeaderTextSize);
  header.HeaderWord = GetU16(h + HeaderWord);
  header.HeaderValue1 = GetF64(h + HeaderValue1);
  header.HeaderValue2 = GetF64(h + HeaderValue2);
  header.HeaderValue3 = GetF64(h + HeaderValue3);
  header.ObjectCount = GetU32(h + ObjectCount);
  for (std::size_t i = 0; i < 4; ++i) header.HeaderBox[i] = GetF64(h + HeaderBox + 8 * i);
  return header;
}

// Decodes the 90 bytes of a record header at p into r (entries untouched).
void DecodeRecordHeader(const uint8_t* p, std::size_t offset, ZrgRecord& r) {
  using namespace record_offset;
  r.Offset = offset;
  std::memcpy(r.HeaderBytes.data(), p, kRecordHeader);
  r.RecordLength = GetU32(p + RecordLength);
  r.HeaderLength = GetU16(p + HeaderLength);
  for (std::size_t i = 0; i < 4; ++i) r.RecordBox[i] = GetF64(p + RecordBox + 8 * i);
  r.ObjectKind = GetU16(p + ObjectKind);
  r.LayerIndex = GetU16(p + LayerIndex);
  r.ObjectNumber = GetU32(p + ObjectNumber);
  r.Color1 = GetU32(p + Color1);
  r.Color2 = GetU32(p + Color2);
  r.Color3 = GetU32(p + Color3);
  r.OutlineMode = GetU16(p + OutlineMode);
  r.FillMode = GetU16(p + FillMode);
  r.RecordReserved3 = GetU16(p + RecordReserved3);
  r.LineType = GetU16(p + LineType);
  r.LineWidth = GetU16(p + LineWidth);
}

void DecodeEntry(const uint8_t* p, std::size_t offset, ZrgEntry& e) {
  e.Offset = offset;
  e.EntryKind = p[0];
  e.EntryFlags = p[1];
  std::memcpy(e.Payload.data(), p + 2, e.Payload.size());
  e.X = GetF64(p + 2);
  e.Y = GetF64(p + 10);
  e.Text.clear();
  if (e.EntryKind == EntryText) e.Text = FieldText(p + 2, 15);
}

void AddFault(std::vector<ZrgViolation>& out, int record, std::size_t offset, std::string text) {
  out.push_back({record, offset, std::move(text), true});
}

}  // namespace

bool ZrgSource::Skip(uint64_t n) {
  uint8_t buffer[4096];
  while (n > 0) {
    const std::size_t step = static_cast<std::size_t>(std::min<uint64_t>(n, sizeof buffer));
    if (Read(buffer, step) != step) return false;
    n -= step;
  }
  return true;
}

std::size_t ZrgMemorySource::Read(uint8_t* out, std::size_t n) {
  const std::size_t step = std::min(n, bytes_.size() - pos_);
  if (step > 0) std::memcpy(out, bytes_.data() + pos_, step);
  pos_ += step;
  return step;
}

bool ZrgMemorySource::Skip(uint64_t n) {
  if (n > bytes_.size() - pos_) {
    pos_ = bytes_.size();
    return false;
  }
  pos_ += static_cast<std::size_t>(n);
  return true;
}

bool ZrgMemorySource::Rewind() {
  pos_ = 0;
  return true;
}

std::size_t ZrgFileSource::Read(uint8_t* out, std::size_t n) {
  const std::size_t got = std::fread(out, 1, n, file_);
  if (got < n && std::ferror(file_) && error_.empty()) error_ = std::strerror(errno);
  return got;
}

bool ZrgFileSource::Skip(uint64_t n) {
  // Seeking passes over long records without reading them; the size was
  // checked against the file's, and a short file shows in the next read.
  if (n > 0x7FFFFFFFull) return ZrgSource::Skip(n);
  return std::fseek(file_, static_cast<long>(n), SEEK_CUR) == 0 || ZrgSource::Skip(n);
}

bool ZrgFileSource::Rewind() {
  std::clearerr(file_);
  return std::fseek(file_, 0, SEEK_SET) == 0;
}

ZrgOpenFile::~ZrgOpenFile() {
  if (File) std::fclose(File);
}

bool OpenZrgFile(const std::string& path, ZrgOpenFile& file, std::string& error) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = ZrgPrintf("cannot open \"%s\": %s", path.c_str(), std::strerror(errno));
    return false;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    error = ZrgPrintf("cannot read \"%s\": %s", path.c_str(), std::strerror(errno));
    ::close(fd);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error = S_ISDIR(st.st_mode)
                ? ZrgPrintf("cannot read \"%s\": %s", path.c_str(), std::strerror(EISDIR))
                : ZrgPrintf("cannot read \"%s\": not a regular file", path.c_str());
    ::close(fd);
    return false;
  }
  if (static_cast<uint64_t>(st.st_size) > kMaxZrgFileSize) {
    error = ZrgPrintf("cannot read \"%s\": %lld bytes, more than a ZRG file can hold (4 GiB)",
                      path.c_str(), static_cast<long long>(st.st_size));
    ::close(fd);
    return false;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* f = ::fdopen(fd, "rb");
  if (!f) {
    error = ZrgPrintf("cannot read \"%s\": %s", path.c_str(), std::strerror(errno));
    ::close(fd);
    return false;
  }
  if (file.File) std::fclose(file.File);
  file.File = f;
  file.Size = static_cast<uint64_t>(st.st_size);
  return true;
}

bool HasZrgMagic(std::span<const uint8_t> start) {
  const std::size_t n = std::min(start.size(), sizeof kZrgMagic - 1);
  return std::memcmp(start.data(), kZrgMagic, n) == 0;
}

bool ZrgStream::ReadExactly(uint8_t* out, std::size_t n) {
  const std::size_t got = source_.Read(out, n);
  pos_ += got;
  return got == n;
}

bool ZrgStream::ReadHeader(std::vector<ZrgViolation>& problems) {
  pos_ = 0;
  index_ = 0;
  done_ = false;
  hasHeader_ = false;
  if (size_ < kHeaderSize) {
    AddFault(problems, -1, static_cast<std::size_t>(size_),
             ZrgPrintf("truncated header: the file has %llu bytes, a ZRG header has 796",
                       static_cast<unsigned long long>(size_)));
    done_ = true;
    return false;
  }
  if (!ReadExactly(headerBytes_.data(), kHeaderSize)) {
    AddFault(
        problems, -1, static_cast<std::size_t>(pos_),
        ZrgPrintf("the file ends after %llu of its %llu bytes",
                  static_cast<unsigned long long>(pos_), static_cast<unsigned long long>(size_)));
    done_ = true;
    return false;
  }
  header_ = DecodeHeader(headerBytes_.data());
  hasHeader_ = true;
  return true;
}

bool ZrgStream::Next(ZrgRecord& r, std::vector<ZrgViolation>& problems) {
  if (done_ || !hasHeader_ || pos_ >= size_) return false;
  const std::size_t pos = static_cast<std::size_t>(pos_);
  const int index = index_++;
  const std::size_t left = static_cast<std::size_t>(size_ - pos_);
  uint8_t head[kRecordHeader];
  if (left < kRecordHeader) {
    AddFault(problems, index, pos,
             ZrgPrintf("truncated record: %zu bytes left, a record header has 90", left));
    done_ = true;
    return false;
  }
  if (!ReadExactly(head, kRecordHeader)) {
    AddFault(problems, index, static_cast<std::size_t>(pos_),
             ZrgPrintf("the file ends after %zu of its %llu bytes", static_cast<std::size_t>(pos_),
                       static_cast<unsigned long long>(size_)));
    done_ = true;
    return false;
  }
  DecodeRecordHeader(head, pos, r);
  const std::size_t length = r.RecordLength;
  std::size_t entryBytes = 0;
  if (length < kRecordHeader) {
    AddFault(problems, index, pos + record_offset::RecordLength,
             ZrgPrintf("RecordLength %zu is shorter than the 90-byte record header", length));
    done_ = true;
  } else if (length > left) {
    AddFault(problems, index, pos + record_offset::RecordLength,
             ZrgPrintf("truncated record: RecordLength is %zu but only %zu bytes are left", length,
                       left));
    entryBytes = left - kRecordHeader;
    done_ = true;
  } else {
    entryBytes = length - kRecordHeader;
    if (entryBytes % kEntry != 0)
      AddFault(problems, index, pos + record_offset::RecordLength,
               ZrgPrintf("RecordLength %zu is not 90 + 18 * n", length));
  }
  r.EntryCount = entryBytes / kEntry;
  const std::size_t kept = std::min(r.EntryCount, kMaxKeptEntries);
  r.Entries.resize(kept);
  uint8_t entry[kEntry];
  for (std::size_t i = 0; i < kept; ++i) {
    const std::size_t at = pos + kRecordHeader + i * kEntry;
    if (!ReadExactly(entry, kEntry)) {
      r.Entries.resize(i);
      AddFault(problems, index, static_cast<std::size_t>(pos_),
               ZrgPrintf("the file ends after %zu of its %llu bytes",
                         static_cast<std::size_t>(pos_), static_cast<unsigned long long>(size_)));
      done_ = true;
      return true;
    }
    DecodeEntry(entry, at, r.Entries[i]);
  }
  // The rest of the record: entries not kept and a partial entry's bytes.
  const uint64_t rest = (done_ ? left : length) - kRecordHeader - kept * kEntry;
  if (!done_ && rest > 0) {
    if (!source_.Skip(rest)) {
      AddFault(problems, index, pos,
               ZrgPrintf("the file ends before the end of its %llu bytes",
                         static_cast<unsigned long long>(size_)));
      done_ = true;
      return true;
    }
    pos_ += rest;
  }
  return true;
}

bool ZrgStream::Rewind() {
  pos_ = 0;
  index_ = 0;
  done_ = false;
  hasHeader_ = false;
  return source_.Rewind();
}

}  // namespace dz
