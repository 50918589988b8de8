// The ZRG file format: every offset, size and kind of the 796-byte header,
// the 90-byte record header and the 18-byte entries, and the magic text. The
// reader and the writer both lay out and take apart files from these alone.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dz {

inline constexpr std::size_t kZrgHeaderSize = 796;
inline constexpr std::size_t kRecordHeaderSize = 90;
inline constexpr std::size_t kEntrySize = 18;
inline constexpr std::size_t kEntryPayloadSize = 16;  // two doubles, or text and its zero
inline constexpr std::size_t kEntryTextLength = 15;   // characters of one text entry

inline constexpr std::size_t kMagicFieldSize = 24;
inline constexpr std::size_t kHeaderTextSize = 64;
inline constexpr std::size_t kHeaderReservedSize = 192;
inline constexpr char kZrgMagic[] = "Marbelundique ZRG 1.00";
// The creator and program texts of the files the converter writes.
inline constexpr char kZrgCreator[] = "Marbelundique\xAE DXF-Converter";

// Byte offsets of the header's fields.
namespace header_field {
inline constexpr std::size_t Magic = 0;  // 24 bytes
inline constexpr std::size_t FileLength = 24;
inline constexpr std::size_t HeaderSize = 28;
inline constexpr std::size_t DrawingName = 30;  // the 64-byte texts follow one another
inline constexpr std::size_t TextField2 = 94;
inline constexpr std::size_t CreatorText = 158;
inline constexpr std::size_t TextField4 = 222;
inline constexpr std::size_t TextField5 = 286;
inline constexpr std::size_t HeaderReserved = 350;  // 192 bytes
inline constexpr std::size_t DateText1 = 542;
inline constexpr std::size_t DateText2 = 606;
inline constexpr std::size_t ProgramText = 670;
inline constexpr std::size_t HeaderWord = 734;
inline constexpr std::size_t HeaderValue1 = 736;
inline constexpr std::size_t HeaderValue2 = 744;
inline constexpr std::size_t HeaderValue3 = 752;
inline constexpr std::size_t ObjectCount = 760;
inline constexpr std::size_t HeaderBox = 764;  // 4 doubles
inline constexpr std::size_t End = 796;
}  // namespace header_field
static_assert(header_field::End == kZrgHeaderSize);

// Byte offsets of the record header's fields.
namespace record_offset {
inline constexpr std::size_t RecordReserved = 0;    // 12 bytes
inline constexpr std::size_t RecordLength = 12;     // uint32
inline constexpr std::size_t HeaderLength = 16;     // uint16
inline constexpr std::size_t RecordBox = 18;        // 4 doubles
inline constexpr std::size_t RecordReserved2 = 50;  // 5 uint16
inline constexpr std::size_t ObjectKind = 60;
inline constexpr std::size_t LayerIndex = 62;
inline constexpr std::size_t ObjectNumber = 64;
inline constexpr std::size_t Color1 = 68;
inline constexpr std::size_t Color2 = 72;
inline constexpr std::size_t Color3 = 76;
inline constexpr std::size_t OutlineMode = 80;
inline constexpr std::size_t FillMode = 82;
inline constexpr std::size_t RecordReserved3 = 84;
inline constexpr std::size_t LineType = 86;
inline constexpr std::size_t LineWidth = 88;
}  // namespace record_offset

// Byte offsets inside an entry.
namespace entry_offset {
inline constexpr std::size_t EntryKind = 0;
inline constexpr std::size_t EntryFlags = 1;
inline constexpr std::size_t Payload = 2;  // x at 2, y at 10
}  // namespace entry_offset
static_assert(entry_offset::Payload + kEntryPayloadSize == kEntrySize);
static_assert(kRecordHeaderSize % kEntrySize == 0, "a record is a whole number of entry sizes");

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

// The defaults of a record's header fields as the converter writes them.
inline constexpr uint16_t kDefaultOutlineMode = 1;
inline constexpr uint16_t kDefaultLineWidth = 25;

}  // namespace dz
