// The desktop program's conversion context.
#include "shell/shell_run.h"

#include "convert/convert_file.h"
#include "core/conversion.h"
#include "platform/window.h"

namespace dz {

ShellConversion::ShellConversion(Hooks& hooks)
    : run_(std::make_unique<Conversion>(hooks, DosFileService())) {}

ShellConversion::~ShellConversion() = default;

bool ShellConversion::Convert(const char* source, const char* target) {
  if (!SetRunPaths(*run_, source, target)) return false;
  return ConvertFile(*run_);
}

uint64_t ShellConversion::Skipped() const {
  return SkippedCount(run_->report);
}

int16_t ShellConversion::BlockDepth() const {
  return run_->reader.BlockDepth;
}

}  // namespace dz
