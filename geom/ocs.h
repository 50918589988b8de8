// Object coordinate systems: the plane in which a 2D entity (circle, arc,
// LWPOLYLINE, hatch, solid, text) is drawn, given by its extrusion direction
// (groups 210/220/230), and the map from that plane into world coordinates.
//
//   OcsAxes axes;
//   if (ArbitraryAxes(extrusion, axes) != GeomStatus::Ok) ...;  // no direction
//   Vec3 w = OcsToWcs(axes, {x, y, elevation});
//
//   Affine2 m;
//   OcsMapToXy(extrusion, elevation, m);   // OCS (x, y) -> world (X, Y)
//
// The axes follow the arbitrary-axis algorithm: with N the unit extrusion,
// the OCS x axis is Wy × N when both |N.x| and |N.y| are below 1/64 (an
// extrusion close to ±Z), otherwise Wz × N, normalised; the y axis is N × x.
// The z axis is N.
//
// OcsMapToXy gives the world X and Y of an OCS point (x, y) that lies at
// height `elevation` above the OCS plane (groups 30 or 38): the projection
// onto the world XY plane that the 2D output keeps. Its six values are those
// of a placement transform, so the caller composes it before the insert's
// placement. Exactness:
//   - an extrusion (0, 0, k), k > 0, gives exactly the identity (a = d = 1,
//     b = c = e = f = +0.0 bit for bit), whatever the elevation, so drawings
//     with the default extrusion keep their output bytes;
//   - (0, 0, k), k < 0, gives exactly x -> -x, y -> y (a = -1, d = 1, zeros
//     positive): the mirror image seen from above;
//   - a tilted extrusion moves the plane by elevation × (N.x, N.y) in XY.
// Every zero among the six values is +0.0.
//
// A zero, non-finite or overflowing extrusion gives DegenerateExtrusion and
// the +Z axes (the identity map): the caller decides whether to draw the
// entity as if it had the default extrusion or to skip it. No state, no
// allocation.
#pragma once

#include "geom/status.h"
#include "geom/vec.h"

namespace dz {

// Unit axes of an OCS in world coordinates.
struct OcsAxes {
  Vec3 X{1.0, 0.0, 0.0};
  Vec3 Y{0.0, 1.0, 0.0};
  Vec3 Z{0.0, 0.0, 1.0};
};

// The arbitrary-axis threshold: 1/64.
inline constexpr double kArbitraryAxisLimit = 0.015625;

GeomStatus ArbitraryAxes(Vec3 extrusion, OcsAxes& axes);

// World coordinates of an OCS point (x, y, z).
Vec3 OcsToWcs(const OcsAxes& axes, Vec3 p);

// OCS coordinates of a world point (the axes are orthonormal).
Vec3 WcsToOcs(const OcsAxes& axes, Vec3 p);

// The OCS plane at `elevation`, mapped onto world XY; see above.
GeomStatus OcsMapToXy(Vec3 extrusion, double elevation, Affine2& map);

// True when the extrusion is exactly (0, 0, k) with k > 0: the OCS is the
// world system, and the handler may skip the map altogether.
bool IsWorldExtrusion(Vec3 extrusion);

}  // namespace dz
