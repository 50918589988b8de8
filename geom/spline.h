// B-spline curves (SPLINE entities, hatch spline edges): evaluation by de
// Boor's algorithm, with rational weights, and flattening into a polyline
// within a chordal tolerance. Fit-point splines are first turned into control
// points by cubic interpolation.
//
//   SplineCurve s{degree, controlPoints, knots, weights};   // views, not copies
//   if (CheckSpline(s) != GeomStatus::Ok) ...;               // skip the entity
//   GeomStatus st = FlattenSpline(s, 0.01, workspace, sink);
//
// The curve. Control points are plane points: the caller maps them into
// output coordinates before it flattens (a B-spline is affine-invariant, and
// for a rational one the weights stay with their points), so that the
// tolerance holds in output units. With n control points and degree p the
// knot vector has n + p + 1 non-decreasing values, and the curve runs over
// the parameters [knot[p], knot[n]]: for a clamped knot vector (p + 1 equal
// knots at each end) that is the whole vector and the curve starts and ends
// at the first and last control point; for an unclamped one (uniform,
// periodic) it is the inner part. A curve stored without knots takes the
// clamped uniform vector, which the caller has MakeClampedKnots write. A
// knot of multiplicity p + 1 inside the vector may break the curve; the
// polyline then jumps with it. The closed and periodic flags of the entity
// need no handling of their own: writers store a closed curve with its
// wrapped control points and a matching knot vector, and the curve is what
// the knots and control points say.
//
// Flattening. The points start at the curve's first point and end at its
// last. Every knot span is cut into at least four pieces of equal parameter
// length, and each piece is halved until the control points of its Bézier
// form lie within `tolerance` of the chord between its ends. By the convex
// hull property the piece of curve then lies within `tolerance` of the
// chord, and the chord within `tolerance` of the curve: the polyline and the
// curve are within `tolerance` of each other in both directions (up to
// rounding, about 1e-15 of the coordinates). The tolerance is absolute, in
// the units of the control points; the converter passes 0.01 (ZRG
// millimetres). A piece still too far off at the depth limit is
// written as it is and the result is ToleranceNotReached (a span is halved at
// most kMaxSplineDepth times; the limit is met only by extreme input, such as
// a tolerance below the rounding of the coordinates).
//
// Fit points (no control points). InterpolateFitPoints builds the cubic
// (degree 3, C2) spline through the fit points, parameterised by chord
// length normalised to [0, 1], with its inner knots at the fit points'
// parameters and the given end tangents: the standard global interpolation
// with end derivatives. A tangent's direction is taken from the file (groups
// 12 and 13 of SPLINE, 12/13 of hatch edges) and its length is the total
// chord length; a missing or zero tangent is estimated from the first (last)
// five points (Akima's estimate, with the end differences extrapolated), or
// from the chord when there are only two points. Consecutive equal fit points
// count once. The result agrees with ezdxf's reading of such splines (to
// about 1e-13; ezdxf takes the file's tangents only when both are given,
// here each counts on its own, and where Akima's weights are 0/0 on a
// straight run this takes the mean of the two differences); a CAD program's
// own curve may differ slightly. The closed flag is not considered: the
// curve through the points is open.
//
// Limits: degree 1 to 16, up to 4,096 control points (4,113 knots) and
// 4,094 fit points; up to kMaxSplinePoints points per flattening call. Past a
// limit the functions return its status without reading past any buffer.
// The workspace (about 430 KB) is allocated once per run by the caller and
// holds every buffer the functions need; no function allocates.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "geom/status.h"
#include "geom/vec.h"

namespace dz {

inline constexpr int kMaxSplineDegree = 16;                   // highest degree
inline constexpr std::size_t kMaxSplineControlPoints = 4096;  // control points per curve
inline constexpr std::size_t kMaxSplineKnots = kMaxSplineControlPoints + kMaxSplineDegree + 1;
inline constexpr std::size_t kMaxFitPoints = kMaxSplineControlPoints - 2;  // fit points per curve
inline constexpr int kMaxSplineDepth = 32;                 // halvings of one knot span
inline constexpr std::size_t kMaxSplinePoints = 1u << 22;  // points per flattening call

// A view of a curve's data; the spans belong to the caller.
struct SplineCurve {
  int Degree = 3;
  std::span<const Vec2> ControlPoints;
  std::span<const double> Knots;    // control points + degree + 1 values
  std::span<const double> Weights;  // empty (not rational) or one per control point
};

// Internal: a point in homogeneous coordinates, for the rational arithmetic.
struct HomPoint {
  double wx = 0.0, wy = 0.0, w = 1.0;
};

// Everything the functions below need beyond their arguments, and room for
// the caller's curve as it reads it.
struct SplineWorkspace {
  // The caller's: a curve's control points (mapped into output coordinates
  // as they are read), knots and weights, to be viewed by a SplineCurve; the
  // reader stops storing at the capacity and reports the limit's status.
  std::array<Vec2, kMaxSplineControlPoints> ControlPoints;
  std::array<double, kMaxSplineKnots> Knots;
  std::array<double, kMaxSplineControlPoints> Weights;

  // The pieces waiting to be halved: one Bézier (degree + 1 points) each.
  struct Piece {
    std::array<HomPoint, kMaxSplineDegree + 1> Points;
    int Depth = 0;
  };
  std::array<Piece, kMaxSplineDepth + 1> Pieces;
  std::array<HomPoint, kMaxSplineDegree + 1> Scratch;

  // The result of InterpolateFitPoints: control points (in the fit points'
  // own coordinates) and knots, FitControlCount + 4 of them.
  std::array<Vec3, kMaxSplineControlPoints> FitControlPoints;
  std::array<double, kMaxSplineKnots> FitKnots;
  std::size_t FitControlCount = 0;
  // The distinct fit points and their parameters. The caller may read the
  // fit points into FitPoints and pass them from there.
  std::array<Vec3, kMaxFitPoints> FitPoints;
  std::array<double, kMaxFitPoints> FitParams;
  std::array<double, kMaxFitPoints> FitDiagonal;
};

// Ok, or why the curve cannot be evaluated: degree, counts, limits, knots not
// finite or decreasing, no parameter range, weights not positive and finite,
// control points not finite.
GeomStatus CheckSpline(const SplineCurve& s);

// The parameter range [knot[degree], knot[count]] of a checked curve.
double SplineFirstParameter(const SplineCurve& s);
double SplineLastParameter(const SplineCurve& s);

// The point at parameter t of a checked curve; t is clamped into its range.
Vec2 SplinePoint(const SplineCurve& s, double t);

// Writes the polyline of a checked curve to sink; see the top of this file.
// Ok, ToleranceNotReached, BadTolerance, TooManySegments (kMaxSplinePoints
// would be exceeded; the points so far have been written) or SinkFull.
GeomStatus FlattenSpline(const SplineCurve& s, double tolerance, SplineWorkspace& workspace,
                         PointSink& sink);

// The clamped uniform knot vector for `count` control points of `degree`:
// degree + 1 zeros, then 1, 2, ..., then degree + 1 times count − degree.
// out must hold count + degree + 1 values; DegreeOutOfRange,
// TooFewControlPoints, TooManyControlPoints or KnotCountMismatch (out too
// small) otherwise.
GeomStatus MakeClampedKnots(std::size_t count, int degree, std::span<double> out);

// The cubic through the fit points (see the top of this file) into
// workspace.FitControlPoints, FitControlCount and FitKnots. Tangents may be
// null. TooFewFitPoints, FitPointsTooClose, TooManyFitPoints or BadPoint
// otherwise. The caller maps the control points into output coordinates and
// flattens them as a SplineCurve of degree 3.
GeomStatus InterpolateFitPoints(std::span<const Vec3> fitPoints, const Vec3* startTangent,
                                const Vec3* endTangent, SplineWorkspace& workspace);

}  // namespace dz
