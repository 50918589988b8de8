// printf into a std::string, for the messages of the ZRG reader and checker
// (at most 511 characters; longer ones are cut).
#pragma once

#include <string>

namespace dz {

std::string ZrgPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace dz
