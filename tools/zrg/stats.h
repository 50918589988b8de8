// "zrg stats": what a ZRG file holds at a glance.
#pragma once

#include <string>

namespace dz {

// Prints the statistics of the file at path, as text or JSON; returns 0,
// 1 when the file is not a ZRG file or cannot be drawn as the format means
// it, 2 when it cannot be read.
int Stats(const std::string& path, bool json);

}  // namespace dz
