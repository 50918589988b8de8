// ReportError: beep, message, close and delete, unwind.
#include "core/report_error.h"

#include <cstdio>

#include "blocks/block_store.h"
#include "core/conversion.h"
#include "core/convert_file.h"

namespace dz {
namespace {

// Failures while cleaning up are ignored: the run ends in every case.
[[noreturn]] void AbortRun(Conversion& run, int number) {
  CloseFilesQuietly(run);
  CloseBlockFileQuietly(run);
  if (run.paths.OutputCreated) {
    run.files.Remove(run.paths.OutputPath);
    run.paths.OutputCreated = false;
  }
  DeleteBlockFiles(run);
  throw RunAborted{number};
}

}  // namespace

void ReportError(Conversion& run, int number, WhichFile file) {
  run.hooks.Beep();
  run.hooks.ShowArrowCursor();

  if (run.reader.BlockDepth > 0) {
    // Formatted whole, then cut to the 255 characters a message may have.
    char prefix[kTextBufferSize + 32];
    std::snprintf(prefix, sizeof prefix, "Error in entities of block\n'%s'", run.reader.CurrentBlockName);
    prefix[kMaxTextLength] = '\0';
    run.hooks.ShowMessage(prefix);
  }

  char message[kTextBufferSize];
  FormatErrorMessage(run, number, file, message, sizeof message);
  run.hooks.ShowMessage(message);
  AbortRun(run, number);
}

void ReportStop(Conversion& run, const char* message) {
  run.hooks.ShowArrowCursor();
  run.hooks.ShowMessage(message);
  AbortRun(run, 0);
}

}  // namespace dz
