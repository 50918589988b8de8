// ZRG object records.
#include "zrg/records.h"

#include <cstdlib>
#include <cstring>

#include "zrg/bytes.h"

namespace dz {
namespace {

RecordEntry& NextEntry(RecordBuffer& record, uint8_t kind) {
  // More entries than any record has is a fault of the caller, not of a file.
  if (record.EntryCount == kRecordCapacity) std::abort();
  // Only the last entry carries the flag.
  if (record.EntryCount > 0) record.Entries[record.EntryCount - 1].EntryFlags = 0x00;
  RecordEntry& e = record.Entries[record.EntryCount++];
  e.EntryKind = kind;
  e.EntryFlags = EntryLast;
  return e;
}

void AddPair(RecordBuffer& record, uint8_t kind, double x, double y) {
  RecordEntry& e = NextEntry(record, kind);
  PutF64(e.Payload, x);
  PutF64(e.Payload + 8, y);
}

}  // namespace

void ResetRecord(RecordBuffer& r, uint32_t objectNumber) {
  r.HeaderLength = kRecordHeaderSize;
  r.ObjectNumber = objectNumber;
  r.OutlineMode = kDefaultOutlineMode;
  r.FillMode = 0;
  r.RecordReserved3 = 0;
  r.LineType = 0;
  r.LineWidth = kDefaultLineWidth;
  r.EntryCount = 0;
}

void SetRecordColor(RecordBuffer& record, uint32_t color) {
  record.Color1 = color;
  record.Color2 = color;
  record.Color3 = color;
}

void AddPoint(RecordBuffer& record, double x, double y) {
  AddPair(record, EntryPoint, x, y);
}

void AddParams(RecordBuffer& record, double a, double b) {
  AddPair(record, EntryParams, a, b);
}

void AddText(RecordBuffer& record, const char* text, std::size_t length) {
  RecordEntry& e = NextEntry(record, EntryText);
  std::memset(e.Payload, 0, sizeof e.Payload);
  if (length > kEntryTextLength) length = kEntryTextLength;
  if (length > 0) std::memcpy(e.Payload, text, length);
}

void EncodeRecordHeader(const RecordBuffer& r, uint8_t* out) {
  using namespace record_offset;
  std::memset(out, 0, kRecordHeaderSize);  // reserved fields and the box (0.0 is all zero bits)
  PutU32(out + RecordLength, static_cast<uint32_t>(RecordSize(r)));
  PutU16(out + HeaderLength, r.HeaderLength);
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

}  // namespace dz
