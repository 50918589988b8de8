// The output step of a run.
#include "core/output.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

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

void Check(Conversion& run, ZrgStatus status) {
  switch (status) {
    case ZrgStatus::Ok:
      return;
    case ZrgStatus::WriteFailed:
    case ZrgStatus::TooLarge:
      ReportError(run, Error::AccessingFile, {}, WhichFile::Output);
    case ZrgStatus::NotFinite:
      ReportError(run, Error::IllegalValue, GroupLines(run));
  }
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

void AppendRecord(Conversion& run) {
  OutputState& o = run.output;
  Check(run, CheckRecordFits(run.writer, run.record));
  if (o.RecordLimit != 0 && o.RecordCount >= o.RecordLimit) {
    char message[96];
    std::snprintf(message, sizeof message, "Conversion stopped:\nmore than %llu records",
                  static_cast<unsigned long long>(o.RecordLimit));
    ReportStop(run, message);
  }
  ++o.RecordCount;
  TargetSink sink(run);
  Check(run, WriteRecord(run.writer, sink, run.record));
}

void FlushOutput(Conversion& run) {
  TargetSink sink(run);
  Check(run, FlushZrg(run.writer, sink));
}

void RewriteHeader(Conversion& run) {
  FinishHeader(run.writer, run.output.ObjectCounter);
  FileHandle f = run.files.OpenReadWrite(run.paths.OutputPath.c_str());
  if (f == kNoFile || f < 0) ReportError(run, Error::AccessingFile, {}, WhichFile::Output);
  run.output.OutputHandle = f;
  const long written = run.files.Write(f, run.writer.HeaderBuffer, kZrgHeaderSize);
  if (written != static_cast<long>(kZrgHeaderSize))
    ReportError(run, Error::AccessingFile, {}, WhichFile::Output);
  run.output.OutputHandle = kNoFile;
  if (!run.files.Close(f)) ReportError(run, Error::AccessingFile, {}, WhichFile::Output);
}

}  // namespace dz
