// The groups every entity of a modern drawing may have, beyond R12's 8, 6 and
// 62, and what they make of its record:
//
//   5, 330, 360, 100     handles, owners, subclass markers: ignored
//   102 {...}            application groups: skipped up to their 102 }
//   1000 to 1071         extended data: skipped
//   8                    layer: the whole value line, up to 255 characters,
//                        compared without regard to ASCII case
//   62                   colour: 1-255 the palette (0-15 the converter's own
//                        colours), 256 BYLAYER, 257 BYOBJECT (as BYLAYER),
//                        0 BYBLOCK; a negative number its absolute value
//   420                  true colour 0xRRGGBB; wins over 62
//   6                    line type (the whole line): BYLAYER, BYBLOCK, a name
//   370                  lineweight in hundredths of a millimetre, ZRG's own
//                        LineWidth: -1 the layer's, -2 the block's, -3 the
//                        default 25
//   60 = 1               invisible: not drawn
//   67 = 1               paper space: not drawn
//   210, 220, 230        extrusion: the entity's plane (ApplyEntityPlane)
//   30, 38               the elevation of the entity's plane (read, and left
//                        to the handler's own fields too)
//
// Inside an inserted block, an entity on layer "0" takes the insert's layer
// (for its colour, line type, lineweight and whether it is drawn), and
// BYBLOCK takes the insert's own resolved values.
#pragma once

#include <cstdint>

#include "core/modern_tables.h"
#include "geom/ocs.h"
#include "geom/transform.h"

namespace dz {

struct Conversion;
struct EntityAttributes;

// After ReadGroup: skips 102 {...} groups and extended data from the current
// group on; the current group is then the next one of the definition (or
// the code 0 group that ends it).
void SkipApplicationGroups(Conversion& run);

// When the current group is one of the common groups above: its duplicate
// check, its value kept, and true. Otherwise false.
bool ReadModernCommonGroup(Conversion& run, EntityAttributes& attributes);

// Whether the entity is drawn; when it is not, the reason is marked for the
// report (MarkNotDrawn).
bool CheckEntityDrawn(Conversion& run, const EntityAttributes& attributes);

// The entity's resolved attributes as its records carry them.
struct ResolvedAttributes {
  uint16_t Layer = 0;
  uint32_t Color = 0;
  int16_t LineStyle = 0;
  uint16_t LineWidth = 0;
};
// Error 12 (naming the colour's line) for a colour number outside -255 to
// 257. Changes the kept line type name to upper case.
ResolvedAttributes ResolveModernAttributes(Conversion& run, EntityAttributes& attributes);

// The entity lies in the plane of its extrusion: unless that is +Z, the map
// from the plane (at the entity's elevation) into the drawing is composed
// before the current transformation, until the handler returns. Inside an
// insert that stands out of the XY plane the plane is mapped through the
// placement in space instead, whatever its extrusion. Nothing in the R12
// reader.
void ApplyEntityPlane(Conversion& run, const EntityAttributes& attributes);

// An insert's placement inside outer (outer ∘ inner).
Placement3 ComposePlacement(const Placement3& outer, const Placement3& inner);
// The plane of the axes at elevation, placed by place and seen from above:
// the map of its (x, y) onto the drawing's XY.
Transform PlaneOnXy(const Placement3& place, const OcsAxes& axes, double elevation);

// Whether the entity's layer is DEFPOINTS, whose points are not drawn.
bool OnDefpointsLayer(const Conversion& run, const EntityAttributes& attributes);

}  // namespace dz
