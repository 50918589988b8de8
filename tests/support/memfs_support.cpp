#include "support/memfs_support.h"

#include <cstring>

namespace dz::test {

std::string WithoutDates(std::string zrg) {
  // The two 64-byte date texts of the header.
  constexpr std::size_t kDates = 542, kDatesEnd = 670;
  if (zrg.size() >= kDatesEnd) std::memset(zrg.data() + kDates, 0, kDatesEnd - kDates);
  return zrg;
}

}  // namespace dz::test
