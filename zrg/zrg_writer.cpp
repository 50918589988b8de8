// ZRG file writer.
#include "zrg/zrg_writer.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/conversion.h"
#include "core/report_error.h"
#include "zrg/bytes.h"

namespace dz {
namespace {

const char kMagic[] = "Marbelundique ZRG 1.00";
const char kCreator[] = "Marbelundique\xAE DXF-Converter";

namespace header_offset {
constexpr int Magic = 0;
constexpr int FileLength = 24;
constexpr int HeaderSize = 28;
constexpr int DrawingName = 30;
constexpr int CreatorText = 158;
constexpr int DateText1 = 542;
constexpr int DateText2 = 606;
constexpr int ProgramText = 670;
constexpr int HeaderValue1 = 736;
constexpr int ObjectCount = 760;
}  // namespace header_offset

// Copies text into a 64-byte field: at most 63 characters, zero-filled.
void PutText(uint8_t* field, const char* text) {
  std::memset(field, 0, 64);
  std::size_t n = std::strlen(text);
  if (n > 63) n = 63;
  std::memcpy(field, text, n);
}

void Emit(Conversion& run, const void* data, std::size_t size) {
  ZrgWriter& w = run.writer;
  if (w.OutputFill + size > kOutputBufferSize) FlushOutput(run);
  std::memcpy(w.OutputBuffer.get() + w.OutputFill, data, size);
  w.OutputFill += size;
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

std::tm ConversionTime() {
  std::tm t{};
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch) {
    char* end = nullptr;
    errno = 0;
    long long seconds = std::strtoll(epoch, &end, 10);
    if (errno == 0 && end && *end == '\0' && seconds >= 0) {
      std::time_t when = static_cast<std::time_t>(seconds);
      if (gmtime_r(&when, &t)) return t;
    }
  }
  std::time_t now = std::time(nullptr);
  localtime_r(&now, &t);
  return t;
}

void BuildDateText(Conversion& run) {
  char text[64];
  FormatDateText(ConversionTime(), text, sizeof text);
  PutText(run.writer.HeaderBuffer + header_offset::DateText1, text);
  PutText(run.writer.HeaderBuffer + header_offset::DateText2, text);
}

void WriteHeader(Conversion& run) {
  ZrgWriter& w = run.writer;
  uint8_t* h = w.HeaderBuffer;
  std::memset(h, 0, kZrgHeaderSize);
  std::memcpy(h + header_offset::Magic, kMagic, sizeof kMagic - 1);
  PutU32(h + header_offset::FileLength, 0);
  PutU16(h + header_offset::HeaderSize, kZrgHeaderSize);
  PutText(h + header_offset::DrawingName, run.paths.DrawingName);
  PutText(h + header_offset::CreatorText, kCreator);
  BuildDateText(run);
  PutText(h + header_offset::ProgramText, kCreator);
  PutF64(h + header_offset::HeaderValue1, 1.0);
  PutU32(h + header_offset::ObjectCount, 0);

  if (!w.OutputBuffer) w.OutputBuffer = std::make_unique<uint8_t[]>(kOutputBufferSize);
  w.OutputFill = 0;
  Emit(run, h, kZrgHeaderSize);
  w.FileLength = kZrgHeaderSize;
  w.RecordCount = 0;
}

void AppendRecord(Conversion& run, int n) {
  ZrgWriter& w = run.writer;
  const uint32_t size = static_cast<uint32_t>((n + 5) * kEntrySize);
  // FileLength is 32 bits: a file that would not fit cannot be described.
  if (w.FileLength > UINT32_MAX - size) ReportError(run, 3, WhichFile::Output);
  if (w.RecordLimit != 0 && w.RecordCount >= w.RecordLimit) {
    char message[96];
    std::snprintf(message, sizeof message, "Conversion stopped:\nmore than %llu records",
                  static_cast<unsigned long long>(w.RecordLimit));
    ReportStop(run, message);
  }
  ++w.RecordCount;
  uint8_t header[kRecordHeaderSize];
  EncodeRecordHeader(run.record, header);
  // A value that overflowed on its way here (a huge coordinate, scaled or
  // transformed) would be stored as an infinity or a NaN: not a drawing.
  for (int k = 0; k < 4; ++k) {
    if (!std::isfinite(GetF64(header + record_offset::RecordBox + 8 * k))) ReportError(run, 21);
  }
  for (int i = 0; i < n; ++i) {
    const RecordEntry& e = run.record.Entries[i];
    if (e.EntryKind == EntryText) continue;
    if (!std::isfinite(GetF64(e.Payload)) || !std::isfinite(GetF64(e.Payload + 8)))
      ReportError(run, 21);
  }
  Emit(run, header, kRecordHeaderSize);
  Emit(run, run.record.Entries, static_cast<std::size_t>(n) * kEntrySize);
  w.FileLength += size;
}

void FlushOutput(Conversion& run) {
  ZrgWriter& w = run.writer;
  if (w.OutputFill == 0) return;
  const std::size_t size = w.OutputFill;
  w.OutputFill = 0;
  if (run.paths.OutputHandle == kNoFile) ReportError(run, 3, WhichFile::Output);
  long written = run.files.Write(run.paths.OutputHandle, w.OutputBuffer.get(), size);
  if (written < 0 || static_cast<std::size_t>(written) != size) ReportError(run, 3, WhichFile::Output);
}

void RewriteHeader(Conversion& run) {
  ZrgWriter& w = run.writer;
  PutU32(w.HeaderBuffer + header_offset::FileLength, w.FileLength);
  PutU32(w.HeaderBuffer + header_offset::ObjectCount, w.ObjectCounter);
  FileHandle f = run.files.OpenReadWrite(run.paths.OutputPath);
  if (f == kNoFile || f < 0) ReportError(run, 3, WhichFile::Output);
  run.paths.OutputHandle = f;
  long written = run.files.Write(f, w.HeaderBuffer, kZrgHeaderSize);
  if (written != kZrgHeaderSize) ReportError(run, 3, WhichFile::Output);
  run.paths.OutputHandle = kNoFile;
  if (!run.files.Close(f)) ReportError(run, 3, WhichFile::Output);
}

}  // namespace dz
