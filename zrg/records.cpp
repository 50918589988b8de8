// ZRG object records.
#include "zrg/records.h"

#include <cstring>

#include "zrg/bytes.h"

namespace dz {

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
