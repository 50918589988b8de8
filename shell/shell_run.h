// The conversion as the desktop program runs it: one conversion context for
// the program's life, fed with DOS-form paths. Kept apart from the window
// code, which has types of its own.
#pragma once

#include <cstdint>
#include <memory>

#include "core/hooks.h"

namespace dz {

struct Conversion;

class ShellConversion {
 public:
  explicit ShellConversion(Hooks& hooks);
  ~ShellConversion();
  ShellConversion(const ShellConversion&) = delete;
  ShellConversion& operator=(const ShellConversion&) = delete;

  // Converts source into target; false when the run failed (its messages
  // have been shown) or a path is too long.
  bool Convert(const char* source, const char* target);
  // BlockDepth of the running conversion (0 outside one).
  int16_t BlockDepth() const;
  // The entities the last conversion skipped (not converted).
  uint64_t Skipped() const;

 private:
  std::unique_ptr<Conversion> run_;
};

}  // namespace dz
