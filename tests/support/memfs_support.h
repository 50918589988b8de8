// Conversions on in-memory files: the fault tests, the truncation sweep and
// the security tests run many conversions without touching the disk.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/conversion.h"
#include "platform/memfs/mem_files.h"
#include "support/test_support.h"

namespace dz::test {

inline constexpr const char* kMemDir = "/mem/";
inline constexpr const char* kMemSource = "/mem/IN.DXF";
inline constexpr const char* kMemTarget = "/mem/OUT.ZRG";

struct MemResult {
  bool ok = false;
  std::vector<std::string> messages;
  std::string zrg;  // the target's bytes, if it exists
  bool targetExists = false;
  std::vector<std::string> leftOver;  // files besides the source and the target
  int openHandles = 0;                // handles the run left open
};

// Converts whatever is in files under kMemSource into kMemTarget (or the
// given paths).
MemResult ConvertMem(MemFiles& files, const char* source = kMemSource,
                     const char* target = kMemTarget);
// Puts dxf under kMemSource of a fresh MemFiles and converts it.
MemResult ConvertMemText(const std::string& dxf);

// True when the messages are one numbered error, preceded at most by the
// name of the block being expanded.
bool IsOneNumberedError(const std::vector<std::string>& messages);
// The number of the last message ("Error 7:..." gives 7), 0 if none.
int ErrorNumber(const std::vector<std::string>& messages);

// The ZRG bytes with the two date texts blanked, for comparing runs made at
// different times.
std::string WithoutDates(std::string zrg);

}  // namespace dz::test
