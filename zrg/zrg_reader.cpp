// ZRG file reader and structural checker.
#include "zrg/zrg_reader.h"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "zrg/bytes.h"
#include "zrg/format.h"

namespace dz {
namespace {

constexpr std::size_t kHeaderSize = header_field::End;
constexpr std::size_t kRecordHeader = kRecordHeaderSize;
constexpr std::size_t kEntry = kEntrySize;

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string Printf(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// The characters of a fixed-size text field up to its terminator.
std::string FieldText(std::span<const uint8_t> field) {
  std::size_t n = 0;
  while (n < field.size() && field[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(field.data()), n);
}

void Add(std::vector<ZrgViolation>& out, int record, std::size_t offset, std::string text) {
  out.push_back({record, offset, std::move(text)});
}

ZrgHeader DecodeHeader(const uint8_t* h) {
  using namespace header_field;
  ZrgHeader header;
  header.Magic = FieldText({h + Magic, kMagicFieldSize});
  header.FileLength = GetU32(h + FileLength);
  header.HeaderSize = GetU16(h + HeaderSize);
  header.DrawingName = FieldText({h + DrawingName, kHeaderTextSize});
  header.TextField2 = FieldText({h + TextField2, kHeaderTextSize});
  header.CreatorText = FieldText({h + CreatorText, kHeaderTextSize});
  header.TextField4 = FieldText({h + TextField4, kHeaderTextSize});
  header.TextField5 = FieldText({h + TextField5, kHeaderTextSize});
  header.DateText1 = FieldText({h + DateText1, kHeaderTextSize});
  header.DateText2 = FieldText({h + DateText2, kHeaderTextSize});
  header.ProgramText = FieldText({h + ProgramText, kHeaderTextSize});
  header.HeaderWord = GetU16(h + HeaderWord);
  header.HeaderValue1 = GetF64(h + HeaderValue1);
  header.HeaderValue2 = GetF64(h + HeaderValue2);
  header.HeaderValue3 = GetF64(h + HeaderValue3);
  header.ObjectCount = GetU32(h + ObjectCount);
  for (std::size_t i = 0; i < 4; ++i) header.HeaderBox[i] = GetF64(h + HeaderBox + 8 * i);
  return header;
}

// Decodes the 90 bytes of a record header at p.
ZrgRecord DecodeRecordHeader(const uint8_t* p, std::size_t offset) {
  using namespace record_offset;
  ZrgRecord r;
  r.Offset = offset;
  r.RecordLength = GetU32(p + RecordLength);
  r.HeaderLength = GetU16(p + HeaderLength);
  for (std::size_t i = 0; i < 4; ++i) r.RecordBox[i] = GetF64(p + RecordBox + 8 * i);
  r.ObjectKind = GetU16(p + ObjectKind);
  r.LayerIndex = GetU16(p + LayerIndex);
  r.ObjectNumber = GetU32(p + ObjectNumber);
  r.Color1 = GetU32(p + Color1);
  r.Color2 = GetU32(p + Color2);
  r.Color3 = GetU32(p + Color3);
  r.OutlineMode = GetU16(p + OutlineMode);
  r.FillMode = GetU16(p + FillMode);
  r.RecordReserved3 = GetU16(p + RecordReserved3);
  r.LineType = GetU16(p + LineType);
  r.LineWidth = GetU16(p + LineWidth);
  return r;
}

ZrgEntry DecodeEntry(const uint8_t* p, std::size_t offset) {
  ZrgEntry e;
  e.Offset = offset;
  e.EntryKind = p[0];
  e.EntryFlags = p[1];
  std::memcpy(e.Payload.data(), p + 2, e.Payload.size());
  e.X = GetF64(p + 2);
  e.Y = GetF64(p + 10);
  if (e.EntryKind == EntryText) e.Text = FieldText({p + 2, 15});
  return e;
}

bool AllZero(std::span<const uint8_t> bytes) {
  for (uint8_t b : bytes)
    if (b != 0) return false;
  return true;
}

// --- header checks ---------------------------------------------------------

void CheckTextField(std::span<const uint8_t> bytes, std::size_t at, std::size_t size,
                    const char* name, std::vector<ZrgViolation>& out) {
  std::span<const uint8_t> field = bytes.subspan(at, size);
  std::size_t n = 0;
  while (n < size && field[n] != 0) ++n;
  if (n == size) {
    Add(out, -1, at, Printf("%s has no terminating zero byte in its %zu bytes", name, size));
    return;
  }
  for (std::size_t i = n + 1; i < size; ++i) {
    if (field[i] != 0) {
      Add(out, -1, at + i,
          Printf("%s: byte 0x%02x after the text's terminator, the rest of the field must be zero",
                 name, field[i]));
      return;
    }
  }
}

void CheckHeader(std::span<const uint8_t> bytes, const ZrgFile& file,
                 std::vector<ZrgViolation>& out) {
  using namespace header_field;
  const ZrgHeader& h = file.Header;
  if (h.FileLength != file.Size)
    Add(out, -1, FileLength,
        Printf("FileLength is %u but the file has %zu bytes", h.FileLength, file.Size));
  if (std::memcmp(bytes.data() + Magic, kZrgMagic, sizeof kZrgMagic - 1) != 0 ||
      !AllZero(
          bytes.subspan(Magic + sizeof kZrgMagic - 1, kMagicFieldSize - (sizeof kZrgMagic - 1))))
    Add(out, -1, Magic, Printf("Magic is not \"%s\" followed by zero bytes", kZrgMagic));
  if (h.HeaderSize != kHeaderSize)
    Add(out, -1, HeaderSize, Printf("HeaderSize is %u, not 796", h.HeaderSize));

  struct Text {
    std::size_t at;
    const char* name;
  };
  static constexpr Text kTexts[] = {{DrawingName, "DrawingName"}, {TextField2, "TextField2"},
                                    {CreatorText, "CreatorText"}, {TextField4, "TextField4"},
                                    {TextField5, "TextField5"},   {DateText1, "DateText1"},
                                    {DateText2, "DateText2"},     {ProgramText, "ProgramText"}};
  for (const Text& t : kTexts) CheckTextField(bytes, t.at, kHeaderTextSize, t.name, out);

  for (std::size_t i = 0; i < kHeaderReservedSize; ++i) {
    if (bytes[HeaderReserved + i] != 0) {
      Add(out, -1, HeaderReserved + i,
          Printf("HeaderReserved (offsets 350-541) holds the non-zero byte 0x%02x",
                 bytes[HeaderReserved + i]));
      break;
    }
  }
  if (std::memcmp(bytes.data() + DateText1, bytes.data() + DateText2, kHeaderTextSize) != 0)
    Add(out, -1, DateText2,
        Printf("DateText2 \"%s\" differs from DateText1 \"%s\"", h.DateText2.c_str(),
               h.DateText1.c_str()));
}

// --- record checks ---------------------------------------------------------

// What a record of each kind holds: fixed entry kinds, and for text records
// a run of 1 to 16 text entries after them.
struct KindLayout {
  uint16_t kind;
  std::vector<uint8_t> fixed;
  int minTexts, maxTexts;
};

const KindLayout* FindLayout(uint16_t kind) {
  static const KindLayout kLayouts[] = {
      {KindLine, {EntryPoint, EntryPoint}, 0, 0},
      {KindFilled, {EntryPoint, EntryPoint, EntryPoint, EntryPoint}, 0, 0},
      {KindEllipse, {EntryPoint, EntryPoint, EntryPoint}, 0, 0},
      {KindArc, {EntryPoint, EntryPoint, EntryPoint, EntryPoint, EntryPoint, EntryParams}, 0, 0},
      {KindText, {EntryPoint, EntryParams, EntryParams}, 1, 16},
  };
  for (const KindLayout& l : kLayouts)
    if (l.kind == kind) return &l;
  return nullptr;
}

std::string DescribeLayout(const KindLayout& l) {
  std::string text;
  std::size_t i = 0;
  while (i < l.fixed.size()) {
    std::size_t j = i;
    while (j < l.fixed.size() && l.fixed[j] == l.fixed[i]) ++j;
    if (!text.empty()) text += ", ";
    const std::size_t n = j - i;
    const std::string kind = EntryKindName(l.fixed[i]);
    text += std::to_string(n) + " " + kind + (n == 1 || kind.back() == 's' ? "" : "s");
    i = j;
  }
  if (l.maxTexts > 0) text += Printf(", then %d to %d texts", l.minTexts, l.maxTexts);
  return text;
}

void CheckLayout(const ZrgRecord& r, int index, std::vector<ZrgViolation>& out) {
  const KindLayout* layout = FindLayout(r.ObjectKind);
  if (!layout) {
    Add(out, index, r.Offset + record_offset::ObjectKind,
        Printf("ObjectKind %u is not a known kind (1, 6, 20, 21, 60)", r.ObjectKind));
    return;
  }
  const std::string name =
      Printf("kind %u (%s)", r.ObjectKind, ObjectKindName(r.ObjectKind).c_str());
  const std::size_t count = r.Entries.size();
  const std::size_t fixed = layout->fixed.size();
  const std::size_t minCount = fixed + static_cast<std::size_t>(layout->minTexts);
  const std::size_t maxCount = fixed + static_cast<std::size_t>(layout->maxTexts);
  if (count < minCount || count > maxCount) {
    Add(out, index, r.Offset + record_offset::RecordLength,
        Printf("%s holds %s; this record has %zu entries", name.c_str(),
               DescribeLayout(*layout).c_str(), count));
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const uint8_t want = i < fixed ? layout->fixed[i] : EntryText;
    const ZrgEntry& e = r.Entries[i];
    const bool known =
        e.EntryKind == EntryPoint || e.EntryKind == EntryParams || e.EntryKind == EntryText;
    if (known && e.EntryKind != want) {  // an unknown kind is reported with the entry
      Add(out, index, e.Offset,
          Printf("%s: entry %zu is %s, must be %s", name.c_str(), i,
                 EntryKindName(e.EntryKind).c_str(), EntryKindName(want).c_str()));
      return;
    }
  }
}

void CheckEntries(std::span<const uint8_t> bytes, const ZrgRecord& r, int index, bool wholeRecord,
                  std::vector<ZrgViolation>& out) {
  const std::size_t count = r.Entries.size();
  for (std::size_t i = 0; i < count; ++i) {
    const ZrgEntry& e = r.Entries[i];
    if (e.EntryKind != EntryPoint && e.EntryKind != EntryParams && e.EntryKind != EntryText)
      Add(out, index, e.Offset,
          Printf("entry %zu: EntryKind 0x%02x is none of 0x00, 0x10, 0x40", i, e.EntryKind));
    // The last flag belongs to the record's last entry. Of a record whose
    // length is wrong, the last entry read may or may not be the last one.
    const bool last = i + 1 == count;
    const uint8_t want = last ? EntryLast : 0;
    if (e.EntryFlags != want && (wholeRecord || !last))
      Add(out, index, e.Offset + 1,
          Printf("entry %zu%s: EntryFlags 0x%02x, must be 0x%02x", i, last ? " (the last)" : "",
                 e.EntryFlags, want));
    if (e.EntryKind == EntryText) {
      const uint8_t* p = bytes.data() + e.Offset + 2;
      std::size_t n = e.Text.size();
      if (p[15] != 0) {
        Add(out, index, e.Offset + 17,
            Printf("entry %zu: text byte 17 is 0x%02x, must be 0", i, p[15]));
      } else if (!AllZero({p + n, 15 - n})) {
        Add(out, index, e.Offset + 2 + n,
            Printf(
                "entry %zu: the text is followed by non-zero bytes, it must be padded with zeros",
                i));
      } else if (n < 15 && i + 1 < count && r.Entries[i + 1].EntryKind == EntryText) {
        Add(out, index, e.Offset + 2 + n,
            Printf("entry %zu: a text piece before the last holds %zu characters, not 15", i, n));
      }
    } else if (e.EntryKind == EntryPoint || e.EntryKind == EntryParams) {
      if (!std::isfinite(e.X) || !std::isfinite(e.Y))
        Add(out, index, e.Offset + 2,
            Printf("entry %zu: the %s (%g, %g) is not a finite number pair", i,
                   EntryKindName(e.EntryKind).c_str(), e.X, e.Y));
    }
  }
}

void CheckRecordHeader(std::span<const uint8_t> bytes, const ZrgRecord& r, int index,
                       std::vector<ZrgViolation>& out) {
  using namespace record_offset;
  const uint8_t* p = bytes.data() + r.Offset;
  if (!AllZero({p + RecordReserved, 12}))
    Add(out, index, r.Offset + RecordReserved, "RecordReserved (bytes 0-11) is not zero");
  if (r.HeaderLength != kRecordHeader)
    Add(out, index, r.Offset + HeaderLength, Printf("HeaderLength is %u, not 90", r.HeaderLength));
  if (!AllZero({p + RecordBox, 32}))
    Add(out, index, r.Offset + RecordBox,
        Printf("RecordBox is (%g, %g, %g, %g), not all 0.0", r.RecordBox[0], r.RecordBox[1],
               r.RecordBox[2], r.RecordBox[3]));
  if (!AllZero({p + RecordReserved2, 10}))
    Add(out, index, r.Offset + RecordReserved2, "RecordReserved2 (bytes 50-59) is not zero");
  if (r.Color1 != r.Color2 || r.Color1 != r.Color3)
    Add(out, index, r.Offset + Color1,
        Printf("Color1 0x%08x, Color2 0x%08x and Color3 0x%08x differ", r.Color1, r.Color2,
               r.Color3));
  else if ((r.Color1 >> 24) != 0)
    Add(out, index, r.Offset + Color1, Printf("colour 0x%08x has a non-zero top byte", r.Color1));
  const bool filled = r.ObjectKind == KindFilled;
  const uint16_t outline = filled ? 0 : 1;
  const uint16_t fill = filled ? 2 : 0;
  if (r.OutlineMode != outline || r.FillMode != fill)
    Add(out, index, r.Offset + OutlineMode,
        Printf("OutlineMode %u and FillMode %u, must be %u and %u for kind %u", r.OutlineMode,
               r.FillMode, outline, fill, r.ObjectKind));
  if (r.RecordReserved3 != 0)
    Add(out, index, r.Offset + RecordReserved3,
        Printf("RecordReserved3 is %u, not 0", r.RecordReserved3));
}

}  // namespace

std::string FormatViolation(const ZrgViolation& v) {
  if (v.Record < 0) return Printf("header at offset %zu: %s", v.Offset, v.Text.c_str());
  return Printf("record %d at offset %zu: %s", v.Record, v.Offset, v.Text.c_str());
}

std::string ObjectKindName(uint16_t kind) {
  switch (kind) {
    case KindLine:
      return "line";
    case KindFilled:
      return "filled polygon";
    case KindEllipse:
      return "ellipse";
    case KindArc:
      return "elliptical arc";
    case KindText:
      return "text";
    default:
      return "unknown";
  }
}

std::string EntryKindName(uint8_t kind) {
  switch (kind) {
    case EntryPoint:
      return "point";
    case EntryParams:
      return "params";
    case EntryText:
      return "text";
    default:
      return Printf("kind 0x%02x", kind);
  }
}

std::string RecordText(const ZrgRecord& record) {
  std::string text;
  for (const ZrgEntry& e : record.Entries)
    if (e.EntryKind == EntryText) text += e.Text;
  return text;
}

ZrgFile ParseZrg(std::span<const uint8_t> bytes) {
  ZrgFile file;
  file.Size = bytes.size();
  if (bytes.size() < kHeaderSize) {
    Add(file.Problems, -1, bytes.size(),
        Printf("truncated header: the file has %zu bytes, a ZRG header has 796", bytes.size()));
    return file;
  }
  file.HasHeader = true;
  file.Header = DecodeHeader(bytes.data());

  std::size_t pos = kHeaderSize;
  for (int index = 0; pos < bytes.size(); ++index) {
    const std::size_t left = bytes.size() - pos;
    if (left < kRecordHeader) {
      Add(file.Problems, index, pos,
          Printf("truncated record: %zu bytes left, a record header has 90", left));
      break;
    }
    ZrgRecord r = DecodeRecordHeader(bytes.data() + pos, pos);
    const std::size_t length = r.RecordLength;
    bool stop = false;
    std::size_t entryBytes = 0;
    if (length < kRecordHeader) {
      Add(file.Problems, index, pos + record_offset::RecordLength,
          Printf("RecordLength %zu is shorter than the 90-byte record header", length));
      stop = true;
    } else if (length > left) {
      Add(file.Problems, index, pos + record_offset::RecordLength,
          Printf("truncated record: RecordLength is %zu but only %zu bytes are left", length,
                 left));
      entryBytes = left - kRecordHeader;
      stop = true;
    } else {
      entryBytes = length - kRecordHeader;
      if (entryBytes % kEntry != 0)
        Add(file.Problems, index, pos + record_offset::RecordLength,
            Printf("RecordLength %zu is not 90 + 18 * n", length));
    }
    const std::size_t entries = entryBytes / kEntry;
    r.Entries.reserve(entries);
    for (std::size_t i = 0; i < entries; ++i) {
      const std::size_t at = pos + kRecordHeader + i * kEntry;
      r.Entries.push_back(DecodeEntry(bytes.data() + at, at));
    }
    file.Records.push_back(std::move(r));
    if (stop) break;
    pos += length;
  }
  return file;
}

std::vector<ZrgViolation> CheckZrg(std::span<const uint8_t> bytes) {
  const ZrgFile file = ParseZrg(bytes);
  std::vector<ZrgViolation> out;
  if (!file.HasHeader) return file.Problems;
  CheckHeader(bytes, file, out);

  // Problems of the record walk come first for the record they concern.
  std::size_t problem = 0;
  uint32_t lastNumber = 0;
  std::size_t lastNumberAt = 0;
  for (std::size_t i = 0; i < file.Records.size(); ++i) {
    const ZrgRecord& r = file.Records[i];
    const int index = static_cast<int>(i);
    bool whole = true;
    while (problem < file.Problems.size() && file.Problems[problem].Record == index) {
      out.push_back(file.Problems[problem++]);
      whole = false;
    }
    CheckRecordHeader(bytes, r, index, out);
    if (whole) CheckLayout(r, index, out);
    CheckEntries(bytes, r, index, whole, out);
    if (r.ObjectNumber != 0) {
      if (r.ObjectNumber != lastNumber + 1)
        Add(out, index, r.Offset + record_offset::ObjectNumber,
            Printf("ObjectNumber %u, the next number is %u", r.ObjectNumber, lastNumber + 1));
      lastNumber = r.ObjectNumber;
      lastNumberAt = r.Offset;
    }
  }
  for (; problem < file.Problems.size(); ++problem) out.push_back(file.Problems[problem]);

  if (file.Header.ObjectCount != lastNumber) {
    if (lastNumber == 0)
      Add(out, -1, header_field::ObjectCount,
          Printf("ObjectCount is %u but no record has an object number", file.Header.ObjectCount));
    else
      Add(out, -1, header_field::ObjectCount,
          Printf("ObjectCount is %u but the last object number (at offset %zu) is %u",
                 file.Header.ObjectCount, lastNumberAt, lastNumber));
  }
  return out;
}

bool ReadZrgFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  bytes.clear();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error = Printf("cannot open \"%s\": %s", path.c_str(), std::strerror(errno));
    return false;
  }
  uint8_t buffer[64 * 1024];
  for (;;) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
    bytes.insert(bytes.end(), buffer, buffer + n);
    if (n < sizeof buffer) break;
  }
  const bool failed = std::ferror(f) != 0;
  const int readErrno = errno;
  std::fclose(f);
  if (failed) {
    error = Printf("cannot read \"%s\": %s", path.c_str(), std::strerror(readErrno));
    return false;
  }
  return true;
}

}  // namespace dz
