// Circular and elliptical arcs as polylines within a chordal tolerance: hatch
// boundary edges (arc, ellipse, bulged polyline segments) on their way into
// the rings that are cut into triangles.
//
//   EllipticArc arc = EllipseArc(centre, majorAxis, ratio, start, end, false);
//   arc = MapArc(placement, arc);                // into output coordinates first
//   GeomStatus st = FlattenArc(arc, 0.01, ringSink);
//
// The arc is the curve P(t) = Centre + cos t · Axis0 + sin t · Axis90 for t
// from Start to End, increasing, or decreasing when Clockwise is set. Axis0
// and Axis90 need not be perpendicular or of equal length, so the affine
// image of an arc is again an EllipticArc with the same parameters: map the
// arc into output coordinates with MapArc and flatten there, so that the
// tolerance holds in output units.
//
// Sweep: the parameter range runs from Start to End in the arc's direction,
// reduced to (0, 2π]: ends that differ by a multiple of 2π (0 and 2π, −π
// and π) give the full circle, and equal ends give no sweep at all (the arc
// is its start point). A sweep that needs reducing and comes out within
// 1e-12 of 0 or 2π counts as the full circle: rounding of the ends of a full
// circle, not a tiny arc.
//
// Tolerance: the parameter range is cut into n equal steps, n the least
// number for which a · (1 − cos(step / 2)) <= tolerance, a the semi-major
// axis (the largest singular value of [Axis0 Axis90]). Every point of the
// arc then lies within `tolerance` of the polyline and every point of the
// polyline within `tolerance` of the arc (up to rounding). At least one step
// per quarter turn (a full circle has at least 4 segments), at most
// kMaxArcSegments steps (TooManySegments, before any point is written).
//
// Hatch edges (HatchArcEdge, HatchEllipseEdge). An arc edge (72 = 2) with
// the counter-clockwise flag 73 = 1 runs counter-clockwise from its start
// angle 50 to its end angle 51. With 73 = 0 the file stores the angles
// measured clockwise: the edge runs clockwise from −start to −end. An
// ellipse edge (72 = 3) gives its ends as angles from the major axis, not
// as parameters: they go through EllipseAngleToParameter, after the same
// change of sign when 73 = 0. So the edges of a path follow one another.
//
// Bulges. ArcFromBulge computes centre and radius as the polyline segment
// writer does (the same operations in the same order, the radius rounded once
// from extended precision), so a hatch's polyline path and a POLYLINE
// through the same vertices have the same arcs. FlattenBulge writes the
// mapped end points exactly as MapPoint gives them, so consecutive segments
// meet exactly. No state, no allocation.
#pragma once

#include <cstddef>

#include "geom/status.h"
#include "geom/vec.h"

namespace dz {

inline constexpr std::size_t kMaxArcSegments = 1u << 20;  // segments of one arc

struct EllipticArc {
  Vec2 Centre;
  Vec2 Axis0{1.0, 0.0};   // P(0) − Centre: the major axis of an ellipse, (r, 0) for a circle
  Vec2 Axis90{0.0, 1.0};  // P(π/2) − Centre
  double Start = 0.0;     // parameter of the first point, radians
  double End = 6.283185307179586;  // parameter of the last point
  bool Clockwise = false;          // from Start towards decreasing parameters
};

// The parameter range of an arc from start to end, in [0, 2π]; see above.
double ArcSweep(double start, double end, bool clockwise);

// A circle's arc; angles in radians from the x axis.
EllipticArc CircleArc(Vec2 centre, double radius, double start, double end, bool clockwise);

// An ellipse's arc: the minor axis is ratio × the major axis turned by +90°.
// start and end are parameters (as ELLIPSE groups 41 and 42 are).
EllipticArc EllipseArc(Vec2 centre, Vec2 majorAxis, double ratio, double start, double end,
                       bool clockwise);

// The parameter of the ellipse point that lies at `angle` from the major
// axis (as seen from the centre), for an ellipse of the given ratio; in
// [0, 2π).
double EllipseAngleToParameter(double ratio, double angle);

// A hatch boundary's arc edge as stored: centre 10/20, radius 40, angles
// 50/51 (in radians), counter-clockwise flag 73.
EllipticArc HatchArcEdge(Vec2 centre, double radius, double start, double end, bool ccw);

// A hatch boundary's ellipse edge as stored: centre 10/20, major axis 11/21
// (relative to the centre), ratio 40, angles 50/51 (in radians), flag 73.
EllipticArc HatchEllipseEdge(Vec2 centre, Vec2 majorAxis, double ratio, double start, double end,
                             bool ccw);

// The affine image of the arc, with the same parameters.
EllipticArc MapArc(const Affine2& m, const EllipticArc& arc);

// The arc from p to q with the given bulge (non-zero): counter-clockwise for
// a positive bulge, through 4·atan|bulge|.
EllipticArc ArcFromBulge(Vec2 p, Vec2 q, double bulge);

// The number of steps FlattenArc takes; kMaxArcSegments + 1 when that is too
// many. 0 for an arc without sweep.
std::size_t ArcSegmentCount(const EllipticArc& arc, double tolerance);

// Writes the arc's points from P(Start) to P(End): segments + 1 points (one
// for an arc without sweep). Ok, BadTolerance, BadPoint, TooManySegments or
// SinkFull.
GeomStatus FlattenArc(const EllipticArc& arc, double tolerance, PointSink& sink);

// The segment from p to q with the given bulge, mapped by m: m(p), the inner
// points of the mapped arc, m(q). A zero bulge gives the straight segment.
// Ok, BadTolerance, BadPoint, TooManySegments or SinkFull.
GeomStatus FlattenBulge(Vec2 p, Vec2 q, double bulge, const Affine2& m, double tolerance,
                        PointSink& sink);

}  // namespace dz
