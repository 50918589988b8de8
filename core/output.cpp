// The output step of a run.
#include "core/output.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/conversion.h"
#include "core/errors.h"
#include "core/group_reader.h"
#include "zrg/zrg_writer.h"

namespace dz {
namespace {

static_assert(kRecordCapacity == static_cast<std::size_t>(kMaxRecordEntries),
              "the record buffer holds the entries a record may have");

// The target file as the writer's sink.
class TargetSink final : public ZrgSink {
 public:
  explicit TargetSink(Conversion& run) : run_(run) {}
  bool Write(const uint8_t* data, std::size_t size) override {
    if (run_.output.OutputHandle == kNoFile) return false;
    const long written = run_.files.Write(run_.output.OutputHandle, data, size);
    return written >= 0 && static_cast<std::size_t>(written) == size;
  }

 private:
  Conversion& run_;
};

// A failed call on the target: Error 3, with the operating system's reason.
[[noreturn]] void ReportTargetError(Conversion& run) {
  ReportFileError(run, Error::AccessingFile, {}, WhichFile::Output, run.paths.OutputPath.c_str(),
                  run.files.LastError());
}

[[noreturn]] void ReportStatus(Conversion& run, ZrgStatus status) {
  switch (status) {
    case ZrgStatus::Ok:
      break;
    case ZrgStatus::WriteFailed:
      ReportTargetError(run);
    case ZrgStatus::TooLarge:
      // Not a fault of the file: the format cannot describe more.
      ReportStop(run, "Conversion stopped:\nthe ZRG file would exceed 4 GiB");
    case ZrgStatus::NotFinite:
      ReportError(run, Error::IllegalValue, GroupLines(run));
  }
  std::abort();  // Ok is not reported
}

inline void Check(Conversion& run, ZrgStatus status) {
  if (status != ZrgStatus::Ok) ReportStatus(run, status);
}

}  // namespace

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

void WriteHeader(Conversion& run) {
  char date[kHeaderTextSize];
  FormatDateText(ConversionTime(), date, sizeof date);
  StartZrg(run.writer, run.paths.DrawingName.c_str(), date);
  run.output.RecordCount = 0;
  run.output.ObjectCounter = 0;
}

void BeginRecord(Conversion& run) {
  OutputState& o = run.output;
  ResetRecord(run.record, run.reader.BlockDepth > 0 ? ++o.ObjectCounter : 0);
}

namespace {

[[noreturn]] void ReportRecordLimit(Conversion& run) {
  char message[96];
  std::snprintf(message, sizeof message, "Conversion stopped:\nmore than %llu records",
                static_cast<unsigned long long>(run.output.RecordLimit));
  ReportStop(run, message);
}

// Before a record of size bytes is written: the stop at 4 GiB and at the
// record limit, then the record counted.
void CountRecord(Conversion& run, std::size_t size) {
  OutputState& o = run.output;
  Check(run, CheckRecordFits(run.writer, size));
  if (o.RecordLimit != 0 && o.RecordCount >= o.RecordLimit) ReportRecordLimit(run);
  ++o.RecordCount;
}

}  // namespace

void AppendRecord(Conversion& run) {
  CountRecord(run, RecordSize(run.record));
  TargetSink sink(run);
  Check(run, WriteRecord(run.writer, sink, run.record));
}

namespace {

// AppendPairRecord of a record that has entries of its own already: the
// pairs added after them, then the general way. Out of line, away from the
// common case.
[[gnu::noinline]] void AddPairsAndAppend(Conversion& run, const double* values, std::size_t points,
                                         std::size_t params) {
  for (std::size_t i = 0; i < points + params; ++i)
    AddPair(run.record, i < points ? EntryPoint : EntryParams, values[2 * i], values[2 * i + 1]);
  AppendRecord(run);
}

}  // namespace

template <std::size_t Points, std::size_t Params>
void AppendPairRecord(Conversion& run, const PairValues<Points, Params>& values) {
  RecordBuffer& record = run.record;
  if (record.EntryCount != 0) return AddPairsAndAppend(run, values.data(), Points, Params);
  CountRecord(run, kPairRecordSize<Points, Params>);
  TargetSink sink(run);
  Check(run, WritePairRecord<Points, Params>(run.writer, sink, record, values));
}

template void AppendPairRecord<2>(Conversion&, const PairValues<2>&);
template void AppendPairRecord<3>(Conversion&, const PairValues<3>&);
template void AppendPairRecord<4>(Conversion&, const PairValues<4>&);
template void AppendPairRecord<5, 1>(Conversion&, const PairValues<5, 1>&);

void FlushOutput(Conversion& run) {
  TargetSink sink(run);
  Check(run, FlushZrg(run.writer, sink));
}

void RewriteHeader(Conversion& run) {
  FinishHeader(run.writer, run.output.ObjectCounter);
  const long written =
      run.files.WriteAt(run.output.OutputHandle, 0, run.writer.HeaderBuffer, kZrgHeaderSize);
  if (written != static_cast<long>(kZrgHeaderSize)) ReportTargetError(run);
}

void SyncOutput(Conversion& run) {
  if (!run.files.Sync(run.output.OutputHandle)) ReportTargetError(run);
}

void CopyOutputToStream(Conversion& run) {
  OutputState& o = run.output;
  if (!run.files.Rewind(o.OutputHandle)) ReportTargetError(run);
  // The writer's buffer is free once the file is finished.
  uint8_t* buffer = run.writer.OutputBuffer.get();
  for (;;) {
    const long n = run.files.Read(o.OutputHandle, buffer, kZrgOutputBufferSize);
    if (n < 0) ReportTargetError(run);
    if (n == 0) return;
    if (run.files.Write(o.StreamHandle, buffer, static_cast<std::size_t>(n)) != n) {
      char reason[128];
      std::snprintf(reason, sizeof reason, "standard output: %s",
                    std::strerror(run.files.LastError()));
      ReportErrorBecause(run, Error::AccessingFile, {}, WhichFile::Output, reason);
    }
  }
}

}  // namespace dz
