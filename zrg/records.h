// ZRG object records: the record under construction, its header fields as
// values and its entries as bytes. The builder keeps the record's length and
// the last-entry flag itself: a record is whatever entries were added.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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

// The header fields from ObjectKind to LineWidth lie in the order and at the
// distances they have in the file (kFieldsAsStored below).
struct RecordBuffer {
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
  uint16_t HeaderLength = kRecordHeaderSize;
  std::size_t EntryCount = 0;
  RecordEntry Entries[kRecordCapacity];
};

// Starts a new record: no entries, the header at its defaults, the given
// object number. The kind, layer, colours and line type are the caller's.
inline void ResetRecord(RecordBuffer& r, uint32_t objectNumber) {
  r.HeaderLength = kRecordHeaderSize;
  r.ObjectNumber = objectNumber;
  r.OutlineMode = kDefaultOutlineMode;
  r.FillMode = 0;
  r.RecordReserved3 = 0;
  r.LineType = 0;
  r.LineWidth = kDefaultLineWidth;
  r.EntryCount = 0;
}

// The same colour in the three colour fields.
inline void SetRecordColor(RecordBuffer& record, uint32_t color) {
  record.Color1 = color;
  record.Color2 = color;
  record.Color3 = color;
}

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

namespace record_detail {

// True when the fields from ObjectKind to LineWidth of a RecordBuffer are
// laid out as in the file, each at its distance from ObjectKind, and a
// little-endian machine stores them as the file does.
constexpr bool FieldsAsStored() {
  using namespace record_offset;
  constexpr std::size_t base = offsetof(RecordBuffer, ObjectKind);
  return std::endian::native == std::endian::little &&
         offsetof(RecordBuffer, LayerIndex) - base == LayerIndex - ObjectKind &&
         offsetof(RecordBuffer, ObjectNumber) - base == ObjectNumber - ObjectKind &&
         offsetof(RecordBuffer, Color1) - base == Color1 - ObjectKind &&
         offsetof(RecordBuffer, Color2) - base == Color2 - ObjectKind &&
         offsetof(RecordBuffer, Color3) - base == Color3 - ObjectKind &&
         offsetof(RecordBuffer, OutlineMode) - base == OutlineMode - ObjectKind &&
         offsetof(RecordBuffer, FillMode) - base == FillMode - ObjectKind &&
         offsetof(RecordBuffer, RecordReserved3) - base == RecordReserved3 - ObjectKind &&
         offsetof(RecordBuffer, LineType) - base == LineType - ObjectKind &&
         offsetof(RecordBuffer, LineWidth) - base == LineWidth - ObjectKind &&
         sizeof(RecordBuffer::LineWidth) == kRecordHeaderSize - LineWidth;
}
inline constexpr bool kFieldsAsStored = FieldsAsStored();

}  // namespace record_detail

// Lays out the 90-byte record header of a record of recordLength bytes: the
// header fields of r (its entries are not looked at). Every byte is written:
// the two zeroed ranges, RecordLength and HeaderLength between them, and the
// fields from ObjectKind to the end.
static_assert(record_offset::RecordLength + 4 == record_offset::HeaderLength &&
              record_offset::HeaderLength + 2 == record_offset::RecordBox &&
              record_offset::LineWidth + 2 == kRecordHeaderSize);
inline void EncodeRecordHeader(const RecordBuffer& r, uint32_t recordLength, uint8_t* out) {
  using namespace record_offset;
  // The reserved fields and the box (0.0 is all zero bits).
  std::memset(out + RecordReserved, 0, RecordLength - RecordReserved);
  std::memset(out + RecordBox, 0, ObjectKind - RecordBox);
  PutU32(out + RecordLength, recordLength);
  PutU16(out + HeaderLength, r.HeaderLength);
  if constexpr (record_detail::kFieldsAsStored) {
    // The same bytes as the stores below, in one copy.
    std::memcpy(out + ObjectKind,
                reinterpret_cast<const uint8_t*>(&r) + offsetof(RecordBuffer, ObjectKind),
                kRecordHeaderSize - ObjectKind);
    return;
  }
  PutU16(out + ObjectKind, r.ObjectKind);
  PutU16(out + LayerIndex, r.LayerIndex);
  PutU32(out + ObjectNumber, r.ObjectNumber);
  PutU32(out + Color1, r.Color1);
  PutU32(out + Color2, r.Color2);
  PutU32(out + Color3, r.Color3);
  PutU16(out + OutlineMode, r.OutlineMode);
  PutU16(out + FillMode, r.FillMode);
  PutU16(out + RecordReserved3, r.RecordReserved3);
  PutU16(out + LineType, r.LineType);
  PutU16(out + LineWidth, r.LineWidth);
}

// The header of the record as it stands, RecordLength included.
inline void EncodeRecordHeader(const RecordBuffer& r, uint8_t* out) {
  EncodeRecordHeader(r, static_cast<uint32_t>(RecordSize(r)), out);
}

}  // namespace dz
