// The order in which the workers of a batch take its drawings.
#include "tools/dxf2zrg/hand_out.h"

#include <algorithm>
#include <numeric>

namespace dz {

std::vector<std::size_t> LargestFirst(const std::vector<std::uint64_t>& sizes, std::size_t window) {
  std::vector<std::size_t> order(sizes.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  window = std::max<std::size_t>(window, 1);
  for (std::size_t start = 0; start < order.size(); start += window) {
    const auto first = order.begin() + static_cast<std::ptrdiff_t>(start);
    const auto last =
        order.begin() + static_cast<std::ptrdiff_t>(std::min(order.size(), start + window));
    std::stable_sort(first, last,
                     [&](std::size_t a, std::size_t b) { return sizes[a] > sizes[b]; });
  }
  return order;
}

}  // namespace dz
