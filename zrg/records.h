// ZRG object records: the 90-byte record header, the 18-byte entries, the
// defaults every record starts from and the object numbering.
#pragma once

#include <cstdint>

#include "core/limits.h"

namespace dz {

struct Conversion;

inline constexpr int kRecordHeaderSize = 90;
inline constexpr int kEntrySize = 18;

// Object kinds.
inline constexpr uint16_t KindLine = 1;
inline constexpr uint16_t KindFilled = 6;
inline constexpr uint16_t KindEllipse = 20;
inline constexpr uint16_t KindArc = 21;
inline constexpr uint16_t KindText = 60;

// Entry kinds and flags.
inline constexpr uint8_t EntryPoint = 0x00;
inline constexpr uint8_t EntryParams = 0x10;
inline constexpr uint8_t EntryText = 0x40;
inline constexpr uint8_t EntryLast = 0x80;

// Byte offsets of the record header's fields.
namespace record_offset {
inline constexpr int RecordReserved = 0;   // 12 bytes
inline constexpr int RecordLength = 12;    // uint32
inline constexpr int HeaderLength = 16;    // uint16
inline constexpr int RecordBox = 18;       // 4 doubles
inline constexpr int RecordReserved2 = 50; // 5 uint16
inline constexpr int ObjectKind = 60;
inline constexpr int LayerIndex = 62;
inline constexpr int ObjectNumber = 64;
inline constexpr int Color1 = 68;
inline constexpr int Color2 = 72;
inline constexpr int Color3 = 76;
inline constexpr int OutlineMode = 80;
inline constexpr int FillMode = 82;
inline constexpr int RecordReserved3 = 84;
inline constexpr int LineType = 86;
inline constexpr int LineWidth = 88;
}  // namespace record_offset

// One entry as it is stored: kind, flags and 16 payload bytes (two doubles,
// or up to 15 characters of text and a zero byte).
struct RecordEntry {
  uint8_t EntryKind;
  uint8_t EntryFlags;
  uint8_t Payload[16];
};
static_assert(sizeof(RecordEntry) == kEntrySize);

// The single record under construction. The header fields are kept as values
// and laid out in bytes by AppendRecord; the entries are kept as bytes. The
// entries are never cleared: a handler writes every entry it emits whole.
struct RecordBuffer {
  uint32_t RecordLength = 0;
  uint16_t HeaderLength = kRecordHeaderSize;
  uint16_t ObjectKind = 0;
  uint16_t LayerIndex = 0;
  uint32_t ObjectNumber = 0;
  uint32_t Color1 = 0;
  uint32_t Color2 = 0;
  uint32_t Color3 = 0;
  uint16_t OutlineMode = 1;
  uint16_t FillMode = 0;
  uint16_t RecordReserved3 = 0;
  uint16_t LineType = 0;
  uint16_t LineWidth = 25;
  RecordEntry Entries[kMaxRecordEntries];
};

// Resets the header to its defaults and gives the record its object number:
// records inside inserted blocks are numbered from 1, all others get 0.
void BeginRecord(Conversion& run);

// The same colour in the three colour fields.
void SetRecordColor(RecordBuffer& record, uint32_t color);

// Fills entry i as a point (EntryPoint) or a number pair (EntryParams).
void SetPairEntry(RecordBuffer& record, int i, uint8_t kind, uint8_t flags, double x, double y);
// Fills entry i with up to 15 characters of text, zero-padded.
void SetTextEntry(RecordBuffer& record, int i, uint8_t flags, const char* text, int length);

// Lays out the 90-byte record header in bytes.
void EncodeRecordHeader(const RecordBuffer& record, uint8_t* out);

}  // namespace dz
