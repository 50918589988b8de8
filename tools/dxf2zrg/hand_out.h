// The order in which the workers of a batch take its drawings. A batch ends
// when its last drawing does: a large drawing taken last keeps one worker
// busy while the others have nothing left, so the largest are taken first.
// The results are still printed in list order, as they finish in turn, so
// the order is only changed within windows of consecutive entries: the
// printed list never waits for more than a window's drawings, nor does the
// memory of the results that wait to be printed grow with the batch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dz {

// Entries per worker in one window.
inline constexpr std::size_t kHandOutWindowPerWorker = 16;

// The indices 0 .. sizes.size() - 1 in the order to hand them out: window by
// window in list order, inside a window the largest first, equal sizes in
// list order. window 0 is taken as 1 (list order).
std::vector<std::size_t> LargestFirst(const std::vector<std::uint64_t>& sizes, std::size_t window);

}  // namespace dz
