// Report texts of the geometry results.
#include "geom/status.h"

namespace dz {

const char* GeomStatusText(GeomStatus status) {
  switch (status) {
    case GeomStatus::Ok:
      return "ok";
    case GeomStatus::BadTolerance:
      return "tolerance not a positive number";
    case GeomStatus::BadPoint:
      return "coordinate not a finite number";
    case GeomStatus::DegreeOutOfRange:
      return "degree not from 1 to 16";
    case GeomStatus::TooFewControlPoints:
      return "fewer control points than degree + 1";
    case GeomStatus::TooManyControlPoints:
      return "more than 4096 control points";
    case GeomStatus::KnotCountMismatch:
      return "knot count not control points + degree + 1";
    case GeomStatus::BadKnots:
      return "knots decreasing or not finite";
    case GeomStatus::EmptyDomain:
      return "knots leave no parameter range";
    case GeomStatus::BadWeights:
      return "weights missing, not positive or not finite";
    case GeomStatus::TooFewFitPoints:
      return "fewer than 2 distinct fit points";
    case GeomStatus::FitPointsTooClose:
      return "fit points too close together";
    case GeomStatus::TooManyFitPoints:
      return "more than 4094 fit points";
    case GeomStatus::DegenerateExtrusion:
      return "extrusion direction of zero length";
    case GeomStatus::TooManySegments:
      return "too many segments for the tolerance";
    case GeomStatus::SinkFull:
      return "output full";
    case GeomStatus::TooManyRingVertices:
      return "more than 16384 boundary vertices";
    case GeomStatus::TooManyRings:
      return "more than 4096 boundary paths";
    case GeomStatus::TriangulationIncomplete:
      return "area only partly filled";
    case GeomStatus::ToleranceNotReached:
      return "tolerance not reached everywhere";
    case GeomStatus::DegenerateRing:
      return "boundary path without area left out";
  }
  return "unknown";
}

}  // namespace dz
