// The results of the geometry functions: Ok, a warning (the output is
// complete but not all of the input went into it), or the reason why nothing
// or only part was produced. Every text is short enough to follow "skipped"
// in a report line.
#pragma once

#include <cstdint>

namespace dz {

enum class GeomStatus : uint8_t {
  Ok = 0,
  // Bad arguments or input the curve cannot be built from.
  BadTolerance,          // the tolerance is not a positive finite number
  BadPoint,              // a coordinate is not finite
  DegreeOutOfRange,      // spline degree below 1 or above the limit
  TooFewControlPoints,   // fewer control points than degree + 1
  TooManyControlPoints,  // more control points than the limit
  KnotCountMismatch,     // knots given, but not control points + degree + 1
  BadKnots,              // knots decreasing or not finite
  EmptyDomain,           // the knots leave the curve no parameter range
  BadWeights,            // weights given, but not one positive finite weight per control point
  TooFewFitPoints,       // fewer than two distinct fit points
  FitPointsTooClose,     // fit points so close that their parameters coincide
  TooManyFitPoints,      // more fit points than the limit
  DegenerateExtrusion,   // the extrusion direction has no length
  // Limits met while the output was produced (the output is incomplete).
  TooManySegments,  // the curve needs more segments than one call may write
  SinkFull,         // the receiver of the points or triangles refused one
  // Ring input.
  TooManyRingVertices,      // more ring vertices than the limit
  TooManyRings,             // more rings than the limit
  TriangulationIncomplete,  // the work limit was met: only part of the area was cut into triangles
  // Warnings: the output is complete for what could be used.
  ToleranceNotReached,  // a piece of curve still off by more than the tolerance at the depth limit
  DegenerateRing,       // a ring with fewer than three points or no area was left out
};

// A lower-case text for reports, for example "more than 4096 control points".
const char* GeomStatusText(GeomStatus status);

// True for Ok and the warnings: the output is whole.
inline bool IsComplete(GeomStatus status) {
  return status == GeomStatus::Ok || status == GeomStatus::ToleranceNotReached ||
         status == GeomStatus::DegenerateRing;
}

}  // namespace dz
