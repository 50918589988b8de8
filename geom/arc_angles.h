// Parameter angles of elliptical arcs: where the start and end points of an
// arc lie on the ellipse given by its centre and two axis points, after the
// points have been transformed.
#pragma once

#include "geom/transform.h"

namespace dz {

// The direction of (dx, dy) in radians, in [0, 2π]. The zero vector has
// direction 0.0.
double VectorAngle(double dx, double dy);

// The parameter angles of s and e on the ellipse
// P(t) = m + cos t · (a0 − m) + sin t · (a90 − m), measured from the a0 axis
// towards the a90 axis. Points in the order of the arc record's entries.
// A degenerate ellipse (the axes collapse onto a line or a point) gives 0.0
// for both.
void ArcParameterAngles(const Point& m, const Point& a90, const Point& a0, const Point& s,
                        const Point& e, double* startAngle, double* endAngle);

}  // namespace dz
