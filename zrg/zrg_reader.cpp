// ZRG file reader and structural checker.
#include "zrg/zrg_reader.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "zrg/bytes.h"
#include "zrg/format.h"
#include "zrg/zrg_printf.h"
#include "zrg/zrg_stream.h"

namespace dz {
namespace {

constexpr std::size_t kHeaderSize = header_field::End;
constexpr std::size_t kRecordHeader = kRecordHeaderSize;

void Add(std::vector<ZrgViolation>& out, int record, std::size_t offset, std::string text) {
  out.push_back({record, offset, std::move(text), false});
}

void AddFault(std::vector<ZrgViolation>& out, int record, std::size_t offset, std::string text) {
  out.push_back({record, offset, std::move(text), true});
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
    Add(out, -1, at, ZrgPrintf("%s has no terminating zero byte in its %zu bytes", name, size));
    return;
  }
  for (std::size_t i = n + 1; i < size; ++i) {
    if (field[i] != 0) {
      Add(out, -1, at + i,
          ZrgPrintf(
              "%s: byte 0x%02x after the text's terminator, the rest of the field must be zero",
              name, field[i]));
      return;
    }
  }
}

void CheckHeader(std::span<const uint8_t> bytes, const ZrgHeader& h, uint64_t size,
                 std::vector<ZrgViolation>& out) {
  using namespace header_field;
  if (h.FileLength != size)
    Add(out, -1, FileLength,
        ZrgPrintf("FileLength is %u but the file has %llu bytes", h.FileLength,
                  static_cast<unsigned long long>(size)));
  if (std::memcmp(bytes.data() + Magic, kZrgMagic, sizeof kZrgMagic - 1) != 0 ||
      !AllZero(
          bytes.subspan(Magic + sizeof kZrgMagic - 1, kMagicFieldSize - (sizeof kZrgMagic - 1))))
    AddFault(out, -1, Magic, ZrgPrintf("Magic is not \"%s\" followed by zero bytes", kZrgMagic));
  if (h.HeaderSize != kHeaderSize)
    AddFault(out, -1, HeaderSize, ZrgPrintf("HeaderSize is %u, not 796", h.HeaderSize));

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
          ZrgPrintf("HeaderReserved (offsets 350-541) holds the non-zero byte 0x%02x",
                    bytes[HeaderReserved + i]));
      break;
    }
  }
  if (std::memcmp(bytes.data() + DateText1, bytes.data() + DateText2, kHeaderTextSize) != 0)
    Add(out, -1, DateText2,
        ZrgPrintf("DateText2 \"%s\" differs from DateText1 \"%s\"", h.DateText2.c_str(),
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
  if (l.maxTexts > 0) text += ZrgPrintf(", then %d to %d texts", l.minTexts, l.maxTexts);
  return text;
}

void CheckLayout(const ZrgRecord& r, int index, std::vector<ZrgViolation>& out) {
  const KindLayout* layout = FindLayout(r.ObjectKind);
  if (!layout) {
    Add(out, index, r.Offset + record_offset::ObjectKind,
        ZrgPrintf("ObjectKind %u is not a known kind (1, 6, 20, 21, 60)", r.ObjectKind));
    return;
  }
  const std::string name =
      ZrgPrintf("kind %u (%s)", r.ObjectKind, ObjectKindName(r.ObjectKind).c_str());
  const std::size_t count = r.EntryCount;
  const std::size_t fixed = layout->fixed.size();
  const std::size_t minCount = fixed + static_cast<std::size_t>(layout->minTexts);
  const std::size_t maxCount = fixed + static_cast<std::size_t>(layout->maxTexts);
  if (count < minCount || count > maxCount) {
    AddFault(out, index, r.Offset + record_offset::RecordLength,
             ZrgPrintf("%s holds %s; this record has %zu entries", name.c_str(),
                       DescribeLayout(*layout).c_str(), count));
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const uint8_t want = i < fixed ? layout->fixed[i] : EntryText;
    const ZrgEntry& e = r.Entries[i];
    const bool known =
        e.EntryKind == EntryPoint || e.EntryKind == EntryParams || e.EntryKind == EntryText;
    if (known && e.EntryKind != want) {  // an unknown kind is reported with the entry
      AddFault(out, index, e.Offset,
               ZrgPrintf("%s: entry %zu is %s, must be %s", name.c_str(), i,
                         EntryKindName(e.EntryKind).c_str(), EntryKindName(want).c_str()));
      return;
    }
  }
}

void CheckEntries(const ZrgRecord& r, int index, bool wholeRecord, std::vector<ZrgViolation>& out) {
  const std::size_t count = r.Entries.size();
  for (std::size_t i = 0; i < count; ++i) {
    const ZrgEntry& e = r.Entries[i];
    if (e.EntryKind != EntryPoint && e.EntryKind != EntryParams && e.EntryKind != EntryText)
      AddFault(
          out, index, e.Offset,
          ZrgPrintf("entry %zu: EntryKind 0x%02x is none of 0x00, 0x10, 0x40", i, e.EntryKind));
    // The last flag belongs to the record's last entry. Of a record whose
    // length is wrong, the last entry read may or may not be the last one.
    const bool last = i + 1 == r.EntryCount;
    const uint8_t want = last ? EntryLast : 0;
    if (e.EntryFlags != want && (wholeRecord || !last))
      Add(out, index, e.Offset + 1,
          ZrgPrintf("entry %zu%s: EntryFlags 0x%02x, must be 0x%02x", i, last ? " (the last)" : "",
                    e.EntryFlags, want));
    if (e.EntryKind == EntryText) {
      const uint8_t* p = e.Payload.data();
      std::size_t n = e.Text.size();
      if (p[15] != 0) {
        Add(out, index, e.Offset + 17,
            ZrgPrintf("entry %zu: text byte 17 is 0x%02x, must be 0", i, p[15]));
      } else if (!AllZero({p + n, 15 - n})) {
        Add(out, index, e.Offset + 2 + n,
            ZrgPrintf(
                "entry %zu: the text is followed by non-zero bytes, it must be padded with zeros",
                i));
      } else if (n < 15 && i + 1 < count && r.Entries[i + 1].EntryKind == EntryText) {
        Add(out, index, e.Offset + 2 + n,
            ZrgPrintf("entry %zu: a text piece before the last holds %zu characters, not 15", i,
                      n));
      }
    } else if (e.EntryKind == EntryPoint || e.EntryKind == EntryParams) {
      if (!std::isfinite(e.X) || !std::isfinite(e.Y))
        AddFault(out, index, e.Offset + 2,
                 ZrgPrintf("entry %zu: the %s (%g, %g) is not a finite number pair", i,
                           EntryKindName(e.EntryKind).c_str(), e.X, e.Y));
    }
  }
}

void CheckRecordHeader(const ZrgRecord& r, int index, std::vector<ZrgViolation>& out) {
  using namespace record_offset;
  const uint8_t* p = r.HeaderBytes.data();
  if (!AllZero({p + RecordReserved, 12}))
    Add(out, index, r.Offset + RecordReserved, "RecordReserved (bytes 0-11) is not zero");
  if (r.HeaderLength != kRecordHeader)
    AddFault(out, index, r.Offset + HeaderLength,
             ZrgPrintf("HeaderLength is %u, not 90", r.HeaderLength));
  if (!AllZero({p + RecordBox, 32}))
    Add(out, index, r.Offset + RecordBox,
        ZrgPrintf("RecordBox is (%g, %g, %g, %g), not all 0.0", r.RecordBox[0], r.RecordBox[1],
                  r.RecordBox[2], r.RecordBox[3]));
  if (!AllZero({p + RecordReserved2, 10}))
    Add(out, index, r.Offset + RecordReserved2, "RecordReserved2 (bytes 50-59) is not zero");
  if (r.Color1 != r.Color2 || r.Color1 != r.Color3)
    Add(out, index, r.Offset + Color1,
        ZrgPrintf("Color1 0x%08x, Color2 0x%08x and Color3 0x%08x differ", r.Color1, r.Color2,
                  r.Color3));
  else if ((r.Color1 >> 24) != 0)
    Add(out, index, r.Offset + Color1,
        ZrgPrintf("colour 0x%08x has a non-zero top byte", r.Color1));
  const bool filled = r.ObjectKind == KindFilled;
  const uint16_t outline = filled ? 0 : 1;
  const uint16_t fill = filled ? 2 : 0;
  if (r.OutlineMode != outline || r.FillMode != fill)
    Add(out, index, r.Offset + OutlineMode,
        ZrgPrintf("OutlineMode %u and FillMode %u, must be %u and %u for kind %u", r.OutlineMode,
                  r.FillMode, outline, fill, r.ObjectKind));
  if (r.RecordReserved3 != 0)
    Add(out, index, r.Offset + RecordReserved3,
        ZrgPrintf("RecordReserved3 is %u, not 0", r.RecordReserved3));
}

}  // namespace

std::string FormatViolation(const ZrgViolation& v) {
  if (v.Record < 0) return ZrgPrintf("header at offset %zu: %s", v.Offset, v.Text.c_str());
  return ZrgPrintf("record %d at offset %zu: %s", v.Record, v.Offset, v.Text.c_str());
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
      return ZrgPrintf("kind 0x%02x", kind);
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
  ZrgMemorySource source(bytes);
  ZrgStream stream(source, bytes.size());
  if (!stream.ReadHeader(file.Problems)) return file;
  file.HasHeader = true;
  file.Header = stream.Header();
  ZrgRecord r;
  while (stream.Next(r, file.Problems)) file.Records.push_back(r);
  return file;
}

std::vector<ZrgViolation> CheckZrg(std::span<const uint8_t> bytes) {
  ZrgMemorySource source(bytes);
  ZrgStream stream(source, bytes.size());
  std::vector<ZrgViolation> out;
  CheckZrgStream(stream, [&out](const ZrgViolation& v) { out.push_back(v); });
  return out;
}

std::size_t CheckZrgStream(ZrgStream& stream, const ViolationSink& onViolation,
                           const RecordSink& onRecord) {
  std::size_t count = 0;
  std::vector<ZrgViolation> found;
  auto flush = [&] {
    for (const ZrgViolation& v : found) onViolation(v);
    count += found.size();
    found.clear();
  };
  if (!stream.ReadHeader(found)) {
    flush();
    return count;
  }
  CheckHeader(stream.HeaderBytes(), stream.Header(), stream.Size(), found);
  flush();

  // Problems of the record walk come first for the record they concern.
  uint32_t lastNumber = 0;
  std::size_t lastNumberAt = 0;
  ZrgRecord r;
  std::vector<ZrgViolation> walk;
  int index = 0;
  while (stream.Next(r, walk)) {
    const bool whole = walk.empty();
    found.swap(walk);
    CheckRecordHeader(r, index, found);
    if (whole) CheckLayout(r, index, found);
    CheckEntries(r, index, whole, found);
    if (r.ObjectNumber != 0) {
      if (r.ObjectNumber != lastNumber + 1)
        Add(found, index, r.Offset + record_offset::ObjectNumber,
            ZrgPrintf("ObjectNumber %u, the next number is %u", r.ObjectNumber, lastNumber + 1));
      lastNumber = r.ObjectNumber;
      lastNumberAt = r.Offset;
    }
    flush();
    if (onRecord) onRecord(r);
    ++index;
  }
  found.swap(walk);
  if (!stream.ReadError().empty())
    AddFault(found, -1, 0, ZrgPrintf("read error: %s", stream.ReadError().c_str()));

  const uint32_t objectCount = stream.Header().ObjectCount;
  if (objectCount != lastNumber) {
    if (lastNumber == 0)
      Add(found, -1, header_field::ObjectCount,
          ZrgPrintf("ObjectCount is %u but no record has an object number", objectCount));
    else
      Add(found, -1, header_field::ObjectCount,
          ZrgPrintf("ObjectCount is %u but the last object number (at offset %zu) is %u",
                    objectCount, lastNumberAt, lastNumber));
  }
  flush();
  return count;
}

bool ReadZrgFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  bytes.clear();
  ZrgOpenFile file;
  if (!OpenZrgFile(path, file, error)) return false;
  bytes.resize(static_cast<std::size_t>(file.Size));
  const std::size_t n = std::fread(bytes.data(), 1, bytes.size(), file.File);
  if (std::ferror(file.File)) {
    error = ZrgPrintf("cannot read \"%s\": %s", path.c_str(), std::strerror(errno));
    return false;
  }
  bytes.resize(n);  // a file that shrank meanwhile
  return true;
}

std::string ZrgPrintf(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

}  // namespace dz
