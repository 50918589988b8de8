// INSERT: the copies of a stored block, each converted through the entity
// loop one level deeper.
#pragma once

namespace dz {

struct Conversion;

// Called with 0/INSERT read; returns with the next entity's code 0 group
// read and looked up.
void ConvertInsert(Conversion& run);

}  // namespace dz
