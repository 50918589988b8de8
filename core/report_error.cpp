// ReportError: beep, message, unwind. Closing and removing what the run made
// is the business of the one place that catches RunAborted.
#include <cstdio>

#include "core/conversion.h"
#include "core/errors.h"
#include "core/run_report.h"

namespace dz {

void ReportError(Conversion& run, Error error, At where, WhichFile file) {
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
    char prefix[kTextBufferSize + 32];
    std::snprintf(prefix, sizeof prefix, "Error in entities of block\n'%s'",
                  run.reader.CurrentBlockName.c_str());
    prefix[kMaxTextLength] = '\0';
    run.hooks.ShowMessage(prefix);
  }

  char message[kTextBufferSize];
  FormatErrorMessage(
      error, where,
      (file == WhichFile::Output ? run.paths.OutputPath : run.paths.InputPath).c_str(), message,
      sizeof message);
  run.hooks.ShowMessage(message);
  throw RunAborted{error};
}

void ReportStop(Conversion& run, const char* message) {
  run.report.Failed = true;
  run.report.Failure = Error::Stopped;
  run.hooks.ShowArrowCursor();
  run.hooks.ShowMessage(message);
  throw RunAborted{Error::Stopped};
}

}  // namespace dz
