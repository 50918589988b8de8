// ZRG file writer: the 796-byte header, the records after it, and the final
// header with the file's length and object count. It writes to a sink it is
// given and reports what went wrong as a status; what a status means to the
// user is the caller's business.
#pragma once

#include <array>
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
// The numbers of a record whose entries are all pairs: Points points, then
// Params pairs of parameters, two numbers an entry in the order they are
// stored. The records the converter writes so: a line (2 points; a point is
// a line of length zero), an ellipse (3), a filled polygon (4) and an
// elliptical arc (5 points and its two parameter angles).
template <std::size_t Points, std::size_t Params = 0>
using PairValues = std::array<double, 2 * (Points + Params)>;
// The size of such a record.
template <std::size_t Points, std::size_t Params = 0>
inline constexpr std::size_t kPairRecordSize = kRecordHeaderSize + (Points + Params) * kEntrySize;

namespace writer_detail {

// True when v is an infinity or a NaN: its exponent bits are all set.
inline bool NotFinite(double v) {
  constexpr uint64_t kExponent = 0x7FF0000000000000ull;
  return (std::bit_cast<uint64_t>(v) & kExponent) == kExponent;
}

// Lays out the record where the buffer is filled, which has room: each
// entry as AddPoint or AddParams stores it, the last one marked.
template <std::size_t Points, std::size_t Params>
inline void PutPairRecord(ZrgWriter& w, const RecordBuffer& record,
                          const PairValues<Points, Params>& values) {
  constexpr std::size_t count = Points + Params;
  constexpr std::size_t size = kPairRecordSize<Points, Params>;
  uint8_t* out = w.OutputBuffer.get() + w.OutputFill;
  EncodeRecordHeader(record, size, out);
  uint8_t* entry = out + kRecordHeaderSize;
  for (std::size_t i = 0; i < count; ++i, entry += kEntrySize) {
    entry[entry_offset::EntryKind] = i < Points ? EntryPoint : EntryParams;
    entry[entry_offset::EntryFlags] = i + 1 == count ? EntryLast : 0x00;
    PutF64(entry + entry_offset::Payload, values[2 * i]);
    PutF64(entry + entry_offset::Payload + 8, values[2 * i + 1]);
  }
  w.OutputFill += size;
  w.FileLength += static_cast<uint32_t>(size);
}

}  // namespace writer_detail

// WriteRecord of the header fields of record (its entries are not looked
// at) with values as its entries: the same checks in the same order, the
// same bytes, laid out in the buffer at once.
template <std::size_t Points, std::size_t Params = 0>
inline ZrgStatus WritePairRecord(ZrgWriter& w, ZrgSink& sink, const RecordBuffer& record,
                                 const PairValues<Points, Params>& values) {
  constexpr std::size_t size = kPairRecordSize<Points, Params>;
  static_assert(size <= kZrgOutputBufferSize);
  if (const ZrgStatus s = CheckRecordFits(w, size); s != ZrgStatus::Ok) return s;
  for (const double v : values)
    if (writer_detail::NotFinite(v)) return ZrgStatus::NotFinite;
  if (w.OutputFill + size > kZrgOutputBufferSize) {
    if (const ZrgStatus s = FlushZrg(w, sink); s != ZrgStatus::Ok) return s;
  }
  writer_detail::PutPairRecord<Points, Params>(w, record, values);
  return ZrgStatus::Ok;
}

// Puts the file's length and the object count into the header, which is
// then ready to be written again at offset 0 (HeaderBuffer).
void FinishHeader(ZrgWriter& writer, uint32_t objectCount);

// "%s, %d. %s %d, %d.%02d Uhr" of a broken-down time.
void FormatDateText(const std::tm& t, char* out, std::size_t size);

}  // namespace dz
