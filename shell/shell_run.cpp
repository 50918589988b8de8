// The desktop program's conversion context.
#include "shell/shell_run.h"

#include "core/conversion.h"
#include "core/convert_file.h"

namespace dz {
// The layer's file services on DOS paths (declared with the window calls,
// whose header this file cannot include next to the conversion's).
FileService& DosFileService();
}  // namespace dz
#include "platform/files/files.h"

namespace dz {

ShellConversion::ShellConversion(Hooks& hooks)
    : run_(std::make_unique<Conversion>(hooks, DosFileService())) {}

ShellConversion::~ShellConversion() = default;

bool ShellConversion::Convert(const char* source, const char* target) {
  if (!SetRunPaths(*run_, source, target)) return false;
  return ConvertFile(*run_);
}

int16_t ShellConversion::BlockDepth() const {
  return run_->reader.BlockDepth;
}

}  // namespace dz
