// ARC: one elliptical-arc record with its parameter angles; the arc is never
// broken into segments.
#include <cmath>

#include "core/conversion.h"
#include "core/group_table.h"
#include "core/layers.h"
#include "core/modern_attributes.h"
#include "core/output.h"
#include "entities/handlers.h"
#include "entities/shape_records.h"
#include "geom/angles.h"

namespace dz {
namespace {

constexpr GroupField kArcFields[] = {{10, Take::Length, Need::Required},
                                     {20, Take::Length, Need::Required},
                                     {40, Take::Length, Need::Required},
                                     {50, Take::Angle, Need::Required},
                                     {51, Take::Angle, Need::Required}};

}  // namespace

void ConvertArc(Conversion& run) {
  EntityAttributes attributes;
  Groups g(kArcFields);
  if (!ReadEntityGroups(run, g, attributes)) return;
  ApplyEntityPlane(run, attributes);
  const double cx = g.Number(10), cy = g.Number(20), radius = g.Number(40);
  const double startDegrees = g.Number(50), endDegrees = g.Number(51);

  BeginRecord(run);
  ApplyCommonAttributes(run, attributes);

  const double start = Radians(startDegrees);
  const double end = Radians(endDegrees);
  Point m{cx, cy};
  Point s{std::cos(start) * radius + cx, std::sin(start) * radius + cy};
  Point e{std::cos(end) * radius + cx, std::sin(end) * radius + cy};
  Point a90{cx, cy + radius};
  Point a0{cx + radius, cy};
  WriteArcRecord(run, m, a90, a0, s, e);
}

}  // namespace dz
