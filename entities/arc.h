// The elliptical-arc record shared by ARC and the bulged polyline segments.
#pragma once

#include "geom/transform.h"

namespace dz {

struct Conversion;

// Fills and appends a KindArc record from transformed points: centre m, the
// axis points a90 and a0, start s and end e, then their parameter angles.
// The header fields besides the kind and length are the caller's.
void WriteArcRecord(Conversion& run, const Point& m, const Point& a90, const Point& a0,
                    const Point& s, const Point& e);

}  // namespace dz
