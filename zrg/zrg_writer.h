// ZRG file writer: the 796-byte header, the records after it, and the final
// header with the file's length and object count. It writes to a sink it is
// given and reports what went wrong as a status; what a status means to the
// user is the caller's business.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>

#include "zrg/bytes.h"
#include "zrg/format.h"
#include "zrg/records.h"

namespace dz {

enum class ZrgStatus {
  Ok,
  WriteFailed,  // the sink refused or cut short a write
  TooLarge,     // FileLength (32 bits) cannot describe the file any more
  NotFinite,    // a coordinate is an infinity or a NaN: not a drawing
};

// Where the bytes go, in order.
class ZrgSink {
 public:
  virtual ~ZrgSink() = default;
  // True when all size bytes were written.
  virtual bool Write(const uint8_t* data, std::size_t size) = 0;
};

inline constexpr std::size_t kZrgOutputBufferSize = 64 * 1024;  // bytes gathered before a write

struct ZrgWriter {
  uint8_t HeaderBuffer[kZrgHeaderSize] = {};
  uint32_t FileLength = 0;
  // Records are gathered here and written in large pieces.
  std::unique_ptr<uint8_t[]> OutputBuffer;
  std::size_t OutputFill = 0;
};

// Lays out the header of a new file (drawing name and date text, at most 63
// characters each) and gathers it as the file's first bytes.
void StartZrg(ZrgWriter& writer, const char* drawingName, const char* dateText);
// TooLarge when a record of size bytes would take the file past what
// FileLength holds.
inline ZrgStatus CheckRecordFits(const ZrgWriter& writer, std::size_t size) {
  return writer.FileLength > UINT32_MAX - size ? ZrgStatus::TooLarge : ZrgStatus::Ok;
}
inline ZrgStatus CheckRecordFits(const ZrgWriter& writer, const RecordBuffer& record) {
  return CheckRecordFits(writer, RecordSize(record));
}
// Gathers the record, header and entries, writing to the sink when the
// buffer is full.
ZrgStatus WriteRecord(ZrgWriter& writer, ZrgSink& sink, const RecordBuffer& record);
// Writes what is gathered.
ZrgStatus FlushZrg(ZrgWriter& writer, ZrgSink& sink);
// The size of a record of two entries: a line, or a point as a line of
// length zero.
inline constexpr std::size_t kTwoPointRecordSize = kRecordHeaderSize + 2 * kEntrySize;

namespace writer_detail {

// True when v is an infinity or a NaN: its exponent bits are all set.
inline bool NotFinite(double v) {
  constexpr uint64_t kExponent = 0x7FF0000000000000ull;
  return (std::bit_cast<uint64_t>(v) & kExponent) == kExponent;
}

// A point entry, as AddPoint stores it.
inline void PutPointEntry(uint8_t* out, uint8_t flags, double x, double y) {
  out[entry_offset::EntryKind] = EntryPoint;
  out[entry_offset::EntryFlags] = flags;
  PutF64(out + entry_offset::Payload, x);
  PutF64(out + entry_offset::Payload + 8, y);
}

// Lays out a record of two points where the buffer is filled, which has room.
inline void PutTwoPointRecord(ZrgWriter& w, const RecordBuffer& record, double x0, double y0,
                              double x1, double y1) {
  constexpr std::size_t size = kTwoPointRecordSize;
  uint8_t* out = w.OutputBuffer.get() + w.OutputFill;
  EncodeRecordHeader(record, size, out);
  PutPointEntry(out + kRecordHeaderSize, 0x00, x0, y0);
  PutPointEntry(out + kRecordHeaderSize + kEntrySize, EntryLast, x1, y1);
  w.OutputFill += size;
  w.FileLength += static_cast<uint32_t>(size);
}

// When the buffer has no room: flushes it first. Out of line, away from
// the common case.
ZrgStatus FlushThenPutTwoPointRecord(ZrgWriter& writer, ZrgSink& sink, const RecordBuffer& record,
                                     double x0, double y0, double x1, double y1);

}  // namespace writer_detail

// WriteRecord of the header fields of record (its entries are not looked
// at) with the points (x0, y0) and (x1, y1) as its two entries: the same
// checks in the same order, the same bytes, laid out in the buffer at once.
inline ZrgStatus WriteTwoPointRecord(ZrgWriter& w, ZrgSink& sink, const RecordBuffer& record,
                                     double x0, double y0, double x1, double y1) {
  using namespace writer_detail;
  if (const ZrgStatus s = CheckRecordFits(w, kTwoPointRecordSize); s != ZrgStatus::Ok) return s;
  if (NotFinite(x0) || NotFinite(y0) || NotFinite(x1) || NotFinite(y1)) return ZrgStatus::NotFinite;
  if (w.OutputFill + kTwoPointRecordSize > kZrgOutputBufferSize)
    return FlushThenPutTwoPointRecord(w, sink, record, x0, y0, x1, y1);
  PutTwoPointRecord(w, record, x0, y0, x1, y1);
  return ZrgStatus::Ok;
}

// Puts the file's length and the object count into the header, which is
// then ready to be written again at offset 0 (HeaderBuffer).
void FinishHeader(ZrgWriter& writer, uint32_t objectCount);

// "%s, %d. %s %d, %d.%02d Uhr" of a broken-down time.
void FormatDateText(const std::tm& t, char* out, std::size_t size);

}  // namespace dz
