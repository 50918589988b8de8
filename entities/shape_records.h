// The records that several entities share: a line (LINE, POINT, a straight
// polyline segment, a face's edge), an ellipse (CIRCLE, ELLIPSE) and an
// elliptical arc (ARC, a bulged polyline segment, ELLIPSE). Each takes its
// points untransformed, maps them with the current transformation and
// appends the record; the header fields besides the kind are the caller's
// (BeginRecord and the attributes come first).
#pragma once

#include "geom/transform.h"

namespace dz {

struct Conversion;

void WriteLineRecord(Conversion& run, Point start, Point end);

// Centre m, the axis points a90 and a0, start s and end e, then their
// parameter angles on the transformed ellipse.
void WriteArcRecord(Conversion& run, Point m, Point a90, Point a0, Point s, Point e);
// The same record with the parameters of s and e given, not computed.
void WriteArcRecordWithParameters(Conversion& run, Point m, Point a90, Point a0, Point s, Point e,
                                  double start, double end);

// Centre m and the axis points at parameters 0 and 90°.
void WriteEllipseRecord(Conversion& run, Point m, Point a0, Point a90);

// A line of points already mapped into output coordinates (a curve
// flattened there).
void WriteMappedLineRecord(Conversion& run, Point start, Point end);

}  // namespace dz
