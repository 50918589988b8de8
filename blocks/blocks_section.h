// The BLOCKS section: every block definition is copied into a block file.
#pragma once

namespace dz {

struct Conversion;

// Called after 2/BLOCKS; returns with 0/ENDSEC read.
void ReadBlocksSection(Conversion& run);

}  // namespace dz
