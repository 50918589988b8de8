// ZRG object records: the record under construction, its header fields as
// values and its entries as bytes. The builder keeps the record's length and
// the last-entry flag itself: a record is whatever entries were added.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "zrg/bytes.h"
#include "zrg/format.h"

namespace dz {

// Entries one record may hold; the longest record the converter writes, a
// text of 240 characters, has 19.
inline constexpr std::size_t kRecordCapacity = 2000;

// One entry as it is stored: kind, flags and 16 payload bytes (two doubles,
// or up to 15 characters of text and a zero byte).
struct RecordEntry {
  uint8_t EntryKind;
  uint8_t EntryFlags;
  uint8_t Payload[kEntryPayloadSize];
};
static_assert(sizeof(RecordEntry) == kEntrySize);

struct RecordBuffer {
  uint16_t HeaderLength = kRecordHeaderSize;
  uint16_t ObjectKind = 0;
  uint16_t LayerIndex = 0;
  uint32_t ObjectNumber = 0;
  uint32_t Color1 = 0;
  uint32_t Color2 = 0;
  uint32_t Color3 = 0;
  uint16_t OutlineMode = kDefaultOutlineMode;
  uint16_t FillMode = 0;
  uint16_t RecordReserved3 = 0;
  uint16_t LineType = 0;
  uint16_t LineWidth = kDefaultLineWidth;
  std::size_t EntryCount = 0;
  RecordEntry Entries[kRecordCapacity];
};

// Starts a new record: no entries, the header at its defaults, the given
// object number. The kind, layer, colours and line type are the caller's.
void ResetRecord(RecordBuffer& record, uint32_t objectNumber);

// The same colour in the three colour fields.
void SetRecordColor(RecordBuffer& record, uint32_t color);

// The next entry of the record, of the given kind. Only the entry appended
// last carries EntryLast.
inline RecordEntry& NextEntry(RecordBuffer& record, uint8_t kind) {
  // More entries than any record has is a fault of the caller, not of a file.
  if (record.EntryCount == kRecordCapacity) std::abort();
  if (record.EntryCount > 0) record.Entries[record.EntryCount - 1].EntryFlags = 0x00;
  RecordEntry& e = record.Entries[record.EntryCount++];
  e.EntryKind = kind;
  e.EntryFlags = EntryLast;
  return e;
}

inline void AddPair(RecordBuffer& record, uint8_t kind, double x, double y) {
  RecordEntry& e = NextEntry(record, kind);
  PutF64(e.Payload, x);
  PutF64(e.Payload + 8, y);
}

// Appends a point (EntryPoint) or a number pair (EntryParams).
inline void AddPoint(RecordBuffer& record, double x, double y) {
  AddPair(record, EntryPoint, x, y);
}
inline void AddParams(RecordBuffer& record, double a, double b) {
  AddPair(record, EntryParams, a, b);
}
// Appends up to 15 characters of text, zero-padded.
void AddText(RecordBuffer& record, const char* text, std::size_t length);

// The record's length in bytes: its header and its entries.
inline std::size_t RecordSize(const RecordBuffer& record) {
  return kRecordHeaderSize + record.EntryCount * kEntrySize;
}

// Lays out the 90-byte record header in bytes, RecordLength included.
void EncodeRecordHeader(const RecordBuffer& record, uint8_t* out);

}  // namespace dz
