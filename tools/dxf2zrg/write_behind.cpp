// A target written behind.
#include "tools/dxf2zrg/write_behind.h"

#include <string_view>

#include "convert/run_directory.h"

namespace dz {
namespace {

// The target a run creates in its private directory: DIR/.dxf2zrg-XXXXXX/target.zrg.
bool IsRunTarget(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos || path.substr(slash + 1) != kTempTargetName) return false;
  const std::string_view dir = path.substr(0, slash);
  const std::size_t dirSlash = dir.rfind('/');
  return IsRunDirName(dirSlash == std::string_view::npos ? dir : dir.substr(dirSlash + 1));
}

}  // namespace

CreateStatus WriteBehindFiles::CreateNew(const char* path, FileHandle* handle) {
  const CreateStatus status = ForwardingFiles::CreateNew(path, handle);
  if (status == CreateStatus::Created && enabled_ && IsRunTarget(path)) {
    target_ = *handle;
    written_ = started_ = 0;
  }
  return status;
}

long WriteBehindFiles::Write(FileHandle file, const void* buffer, std::size_t size) {
  const long n = ForwardingFiles::Write(file, buffer, size);
  if (file == target_ && n > 0) {
    written_ += static_cast<std::uint64_t>(n);
    if (written_ - started_ >= kWriteBehindStep) {
      StartWriteBack(file, started_, written_ - started_);
      started_ = written_;
    }
  }
  return n;
}

bool WriteBehindFiles::Close(FileHandle file) {
  if (file == target_) target_ = kNoFile;
  return ForwardingFiles::Close(file);
}

}  // namespace dz
