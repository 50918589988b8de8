// The HEADER section (skipped) and the TABLES section, of which only the
// LAYER table is read.
#pragma once

namespace dz {

struct Conversion;

void ReadHeaderSection(Conversion& run);
void ReadTablesSection(Conversion& run);
void ReadLayerTable(Conversion& run);

}  // namespace dz
