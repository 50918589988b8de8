// INSERT: the copies of a stored block, each converted through the entity
// loop one level deeper.
#pragma once

#include <cstdint>
#include <string_view>

#include "geom/transform.h"

namespace dz {

struct Conversion;
struct EntityAttributes;

// Called with 0/INSERT read; returns with the next entity's code 0 group
// read and looked up.
void ConvertInsert(Conversion& run);

// Where the modern reader places the copies of a block: the block's base
// point at position, scaled, rotated (radians) and repeated in an array of
// rows × columns.
struct ModernPlacement {
  Point position;  // mm
  double scaleX = 1.0;
  double scaleY = 1.0;
  double rotation = 0.0;
  int16_t columns = 1;
  int16_t rows = 1;
  double columnSpacing = 0.0;  // mm
  double rowSpacing = 0.0;     // mm
  // The placement is in the entity's plane (its extrusion), not in world
  // coordinates.
  bool inEntityPlane = true;
};

// Expands the named block (which must be defined) with the entity's
// attributes as what BYBLOCK and layer "0" mean inside, in the entity's
// plane: the reader reads each copy from the block file one level deeper
// and returns to the entity's next code 0 group, already read, with its
// keyword and name restored. Leaves the entity's plane (if the placement is
// in it) composed into the current transformation. For INSERT, DIMENSION
// and ACAD_TABLE.
void ExpandModernBlock(Conversion& run, std::string_view name, EntityAttributes& attributes,
                       const ModernPlacement& placement);

// DIMENSION, ARC_DIMENSION and ACAD_TABLE: their anonymous blocks expanded
// (blocks/anonymous_blocks.cpp).
void ConvertDimension(Conversion& run);
void ConvertAcadTable(Conversion& run);

}  // namespace dz
