// ZRG file writer.
#include "zrg/zrg_writer.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "zrg/bytes.h"

namespace dz {
namespace {

// Copies text into a 64-byte field: at most 63 characters, zero-filled.
void PutText(uint8_t* field, const char* text) {
  std::memset(field, 0, kHeaderTextSize);
  std::size_t n = std::strlen(text);
  if (n > kHeaderTextSize - 1) n = kHeaderTextSize - 1;
  std::memcpy(field, text, n);
}

ZrgStatus Emit(ZrgWriter& w, ZrgSink& sink, const void* data, std::size_t size) {
  if (w.OutputFill + size > kZrgOutputBufferSize) {
    if (const ZrgStatus s = FlushZrg(w, sink); s != ZrgStatus::Ok) return s;
  }
  std::memcpy(w.OutputBuffer.get() + w.OutputFill, data, size);
  w.OutputFill += size;
  return ZrgStatus::Ok;
}

}  // namespace

void FormatDateText(const std::tm& t, char* out, std::size_t size) {
  static const char* const kWeekdays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                           "Thursday", "Friday", "Saturday"};
  static const char* const kMonths[12] = {"January", "February", "March",     "April",
                                          "May",     "June",     "July",      "August",
                                          "September", "October", "November", "December"};
  const int wday = t.tm_wday >= 0 && t.tm_wday < 7 ? t.tm_wday : 0;
  const int mon = t.tm_mon >= 0 && t.tm_mon < 12 ? t.tm_mon : 0;
  std::snprintf(out, size, "%s, %d. %s %d, %d.%02d Uhr", kWeekdays[wday], t.tm_mday, kMonths[mon],
                t.tm_year + 1900, t.tm_hour, t.tm_min);
}

void StartZrg(ZrgWriter& w, const char* drawingName, const char* dateText) {
  using namespace header_field;
  uint8_t* h = w.HeaderBuffer;
  std::memset(h, 0, kZrgHeaderSize);
  std::memcpy(h + Magic, kZrgMagic, sizeof kZrgMagic - 1);
  PutU32(h + FileLength, 0);
  PutU16(h + HeaderSize, kZrgHeaderSize);
  PutText(h + DrawingName, drawingName);
  PutText(h + CreatorText, kZrgCreator);
  PutText(h + DateText1, dateText);
  PutText(h + DateText2, dateText);
  PutText(h + ProgramText, kZrgCreator);
  PutF64(h + HeaderValue1, 1.0);
  PutU32(h + ObjectCount, 0);

  if (!w.OutputBuffer) w.OutputBuffer = std::make_unique<uint8_t[]>(kZrgOutputBufferSize);
  // The header fits: nothing is written yet.
  std::memcpy(w.OutputBuffer.get(), h, kZrgHeaderSize);
  w.OutputFill = kZrgHeaderSize;
  w.FileLength = kZrgHeaderSize;
}

namespace {

// True when the double stored in the eight bytes at p is an infinity or a NaN:
// its exponent bits are all set.
inline bool NotFinite(const uint8_t* p) {
  constexpr uint64_t kExponent = 0x7FF0000000000000ull;
  return (GetU64(p) & kExponent) == kExponent;
}

}  // namespace

ZrgStatus WriteRecord(ZrgWriter& w, ZrgSink& sink, const RecordBuffer& record) {
  if (const ZrgStatus s = CheckRecordFits(w, record); s != ZrgStatus::Ok) return s;
  // A value that overflowed on its way here (a huge coordinate, scaled or
  // transformed) would be stored as an infinity or a NaN.
  for (std::size_t i = 0; i < record.EntryCount; ++i) {
    const RecordEntry& e = record.Entries[i];
    if (e.EntryKind == EntryText) continue;
    if (NotFinite(e.Payload) || NotFinite(e.Payload + 8)) return ZrgStatus::NotFinite;
  }
  const std::size_t entries = record.EntryCount * kEntrySize;
  const std::size_t size = kRecordHeaderSize + entries;
  if (w.OutputFill + size > kZrgOutputBufferSize) {
    if (const ZrgStatus s = FlushZrg(w, sink); s != ZrgStatus::Ok) return s;
  }
  if (size <= kZrgOutputBufferSize) {
    // Laid out where it is gathered.
    uint8_t* out = w.OutputBuffer.get() + w.OutputFill;
    EncodeRecordHeader(record, out);
    std::memcpy(out + kRecordHeaderSize, record.Entries, entries);
    w.OutputFill += size;
  } else {
    uint8_t header[kRecordHeaderSize];
    EncodeRecordHeader(record, header);
    if (const ZrgStatus s = Emit(w, sink, header, kRecordHeaderSize); s != ZrgStatus::Ok) return s;
    if (const ZrgStatus s = Emit(w, sink, record.Entries, entries); s != ZrgStatus::Ok) return s;
  }
  w.FileLength += static_cast<uint32_t>(size);
  return ZrgStatus::Ok;
}

ZrgStatus FlushZrg(ZrgWriter& w, ZrgSink& sink) {
  if (w.OutputFill == 0) return ZrgStatus::Ok;
  const std::size_t size = w.OutputFill;
  w.OutputFill = 0;
  return sink.Write(w.OutputBuffer.get(), size) ? ZrgStatus::Ok : ZrgStatus::WriteFailed;
}

void FinishHeader(ZrgWriter& w, uint32_t objectCount) {
  PutU32(w.HeaderBuffer + header_field::FileLength, w.FileLength);
  PutU32(w.HeaderBuffer + header_field::ObjectCount, objectCount);
}

}  // namespace dz
