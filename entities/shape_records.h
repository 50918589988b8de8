// The records that several entities share: a line (LINE, POINT, a straight
// polyline segment) and an elliptical arc (ARC, a bulged polyline segment).
// Each takes its points untransformed, maps them with the current
// transformation and appends the record; the header fields besides the kind
// are the caller's (BeginRecord and the attributes come first).
#pragma once

#include "geom/transform.h"

namespace dz {

struct Conversion;

void WriteLineRecord(Conversion& run, Point start, Point end);

// Centre m, the axis points a90 and a0, start s and end e, then their
// parameter angles on the transformed ellipse.
void WriteArcRecord(Conversion& run, Point m, Point a90, Point a0, Point s, Point e);

}  // namespace dz
