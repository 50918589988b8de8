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

// The ZRG bytes with the two date texts blanked, for comparing runs made at
// different times.
std::string WithoutDates(std::string zrg);

}  // namespace dz::test
