// The segment records that POLYLINE (and every entity made of polyline
// segments) writes: a line, or an elliptical arc for a bulged segment, with
// the segment's width.
#pragma once

#include <cstdint>

#include "geom/transform.h"

namespace dz {

struct Conversion;
struct ResolvedAttributes;  // core/modern_attributes.h

// The POLYLINE handler of the modern reader: 2D polylines with their plane,
// 3D polylines, polygon meshes and polyface meshes as their edges
// (entities/polyline_modern.cpp).
void ConvertModernPolyline(Conversion& run);

// A width in millimetres as the record's hundredths of a millimetre,
// truncated toward zero. The field holds 0 to 65535: a negative width gives
// 0 and a wider one 65535, instead of a value that wraps around.
uint16_t LineWidthOf(double segmentWidth);

// The arc from `from` to `to` whose bulge (the tangent of a quarter of its
// included angle, not 0) is given; a positive bulge turns counter-clockwise.
// Points in millimetres, untransformed; the record header is the caller's.
void WriteBulgeSegment(Conversion& run, Point from, Point to, double bulge);

// The modern reader's segments (POLYLINE and LWPOLYLINE alike). A record
// begun with the entity's attributes and the given width in millimetres as
// its LineWidth, or the entity's lineweight when the width is not positive.
void BeginSegmentRecord(Conversion& run, const ResolvedAttributes& attributes, double width);
// One segment of a 2D polyline from `from` to `to`: its record begun with
// the mean of its start and end widths, then a line, or an elliptical arc
// for a non-zero bulge. Points in millimetres, untransformed.
void WritePolylineSegment(Conversion& run, const ResolvedAttributes& attributes, Point from,
                          Point to, double bulge, double startWidth, double endWidth);

}  // namespace dz
