// The section order of the modern reader.
#pragma once

namespace dz {

struct Conversion;

// Reads the whole drawing in the modern reader. Sections come in any order:
// HEADER, TABLES and BLOCKS are read where they stand, ENTITIES once, and
// every other section (CLASSES, OBJECTS, THUMBNAILIMAGE, ACDSDATA, any
// unknown one) is skipped up to its ENDSEC; the drawing ends with EOF. A
// drawing without ENTITIES, a second ENTITIES, or a group where a section
// must start is Error 10.
void ReadModernSections(Conversion& run);

}  // namespace dz
