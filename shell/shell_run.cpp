// The desktop program's conversion context.
#include "shell/shell_run.h"

#include <string>

#include "convert/convert_file.h"
#include "core/conversion.h"
#include "platform/window.h"

namespace dz {

ShellConversion::ShellConversion(Hooks& hooks)
    : run_(std::make_unique<Conversion>(hooks, DosFileService())) {}

ShellConversion::~ShellConversion() = default;

bool ShellConversion::Convert(const char* source, const char* target) {
  // The paths as the file system names them, so that the run's many file
  // operations (block files above all) each find their directory at once.
  // The target's own name stays as written: a new file gets exactly it.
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
  // The block files, opened again and again, go by their Linux paths into the
  // target's directory: no DOS path to map each time.
  std::string native;
  run_->paths.BlockDirOverride.Clear();
  if (NativePath(fullTarget.c_str(), &native)) {
    native.resize(native.rfind('/') + 1);
    if (!run_->paths.BlockDirOverride.Assign(native)) run_->paths.BlockDirOverride.Clear();
  }
  return ConvertFile(*run_);
}

int16_t ShellConversion::BlockDepth() const {
  return run_->reader.BlockDepth;
}

}  // namespace dz
