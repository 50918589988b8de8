// ReportError: beep, message, unwind. Closing and removing what the run made
// is the business of the one place that catches RunAborted.
#include <cstdio>
#include <cstring>

#include "core/conversion.h"
#include "core/errors.h"
#include "core/run_report.h"

namespace dz {
namespace {

// A reason names at most one path and a short text.
constexpr std::size_t kReasonSize = kMaxNativePathLength + 256;

}  // namespace

void ReportErrorBecause(Conversion& run, Error error, At where, WhichFile file,
                        const char* reason) {
  // The modern reader skips an entity with a fault and goes on, unless the
  // run is strict; the fault is kept for the report, nothing is shown.
  if (run.drawing.Modern && !run.options.Strict && run.report.FaultScope > 0 &&
      IsEntityFault(error)) {
    KeepEntityFault(run, error, where);
    throw EntityFault{error};
  }
  run.report.Failed = true;
  run.report.Failure = error;
  run.report.FailureLines = where;
  run.hooks.Beep();
  run.hooks.ShowArrowCursor();

  if (run.reader.BlockDepth > 0) {
    // Formatted whole, then cut to the 255 characters a message may have.
    char name[kTextBufferSize * 4];
    EscapeControls(run.reader.CurrentBlockName.c_str(), name, sizeof name);
    char prefix[sizeof name + 32];
    std::snprintf(prefix, sizeof prefix, "Error in entities of block\n'%s'", name);
    prefix[kMaxTextLength] = '\0';
    run.hooks.ShowMessage(prefix);
  }

  char message[kTextBufferSize];
  FormatErrorMessage(
      error, where,
      (file == WhichFile::Output ? run.paths.OutputPath : run.paths.InputPath).c_str(), message,
      sizeof message);
  run.hooks.ShowMessage(message);
  if (reason && *reason) {
    char shown[kReasonSize * 4];
    EscapeControls(reason, shown, sizeof shown);
    run.hooks.ShowReason(shown);
  }
  throw RunAborted{error};
}

void ReportError(Conversion& run, Error error, At where, WhichFile file) {
  ReportErrorBecause(run, error, where, file, nullptr);
}

void ReportFileError(Conversion& run, Error error, At where, WhichFile file, const char* path,
                     int osError) {
  char reason[kReasonSize];
  reason[0] = '\0';
  if (osError != 0) std::snprintf(reason, sizeof reason, "'%s': %s", path, std::strerror(osError));
  ReportErrorBecause(run, error, where, file, reason);
}

void ReportStop(Conversion& run, const char* message) {
  run.report.Failed = true;
  run.report.Failure = Error::Stopped;
  run.hooks.ShowArrowCursor();
  run.hooks.ShowMessage(message);
  throw RunAborted{Error::Stopped};
}

}  // namespace dz
