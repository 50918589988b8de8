// The desktop program's conversion context.
#include "shell/shell_run.h"

#include <string>

#include "convert/convert_file.h"
#include "core/conversion.h"
#include "platform/window.h"

namespace dz {

ShellConversion::ShellConversion(Hooks& hooks)
    : run_(std::make_unique<Conversion>(hooks, DosFileService())) {
  // The program's paths are DOS paths; the run maps them to Linux paths
  // once, when it starts.
  run_->paths.DosSeparators = true;
}

ShellConversion::~ShellConversion() = default;

bool ShellConversion::Convert(const char* source, const char* target) {
  // The paths as the file system names them, for the messages. The target's
  // own name stays as written: a new file gets exactly it.
  std::string fullSource, fullTarget, targetDirectory = target;
  if (!FullDosPath(source, &fullSource)) fullSource = source;
  const std::size_t cut = targetDirectory.find_last_of("\\/");
  const std::string targetName = cut == std::string::npos ? "" : targetDirectory.substr(cut + 1);
  targetDirectory.resize(cut == std::string::npos ? 0 : cut + 1);
  if (cut == std::string::npos || !FullDosPath(targetDirectory.c_str(), &fullTarget))
    fullTarget = target;
  else
    fullTarget += targetName;
  if (!SetRunPaths(*run_, fullSource.c_str(), fullTarget.c_str())) return false;
  // The run maps both to Linux paths once, when it starts, and works on
  // those: its block files, its target and the target's final name.
  return ConvertFile(*run_);
}

uint64_t ShellConversion::Skipped() const {
  return SkippedCount(run_->report);
}

int16_t ShellConversion::BlockDepth() const {
  return run_->reader.BlockDepth;
}

}  // namespace dz
