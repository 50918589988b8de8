// ZRG object records.
#include "zrg/records.h"

#include <cstring>

#include "core/conversion.h"
#include "zrg/bytes.h"

namespace dz {

void BeginRecord(Conversion& run) {
  RecordBuffer& r = run.record;
  r.HeaderLength = kRecordHeaderSize;
  if (run.reader.BlockDepth > 0) {
    ++run.writer.ObjectCounter;
    r.ObjectNumber = run.writer.ObjectCounter;
  } else {
    r.ObjectNumber = 0;
  }
  r.OutlineMode = 1;
  r.FillMode = 0;
  r.RecordReserved3 = 0;
  r.LineType = 0;
  r.LineWidth = 25;
}

void SetRecordColor(RecordBuffer& record, uint32_t color) {
  record.Color1 = color;
  record.Color2 = color;
  record.Color3 = color;
}

void SetPairEntry(RecordBuffer& record, int i, uint8_t kind, uint8_t flags, double x, double y) {
  RecordEntry& e = record.Entries[i];
  e.EntryKind = kind;
  e.EntryFlags = flags;
  PutF64(e.Payload, x);
  PutF64(e.Payload + 8, y);
}

void SetTextEntry(RecordBuffer& record, int i, uint8_t flags, const char* text, int length) {
  RecordEntry& e = record.Entries[i];
  e.EntryKind = EntryText;
  e.EntryFlags = flags;
  std::memset(e.Payload, 0, sizeof e.Payload);
  if (length > 15) length = 15;
  if (length > 0) std::memcpy(e.Payload, text, static_cast<std::size_t>(length));
}

void EncodeRecordHeader(const RecordBuffer& r, uint8_t* out) {
  using namespace record_offset;
  std::memset(out, 0, kRecordHeaderSize);  // reserved fields and the box (0.0 is all zero bits)
  PutU32(out + RecordLength, r.RecordLength);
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
