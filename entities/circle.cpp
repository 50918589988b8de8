// CIRCLE: one ellipse record holding the centre and the ends of two
// perpendicular radii, so that any block transformation keeps the curve exact.
#include "core/conversion.h"
#include "core/group_table.h"
#include "core/layers.h"
#include "core/modern_attributes.h"
#include "core/output.h"
#include "entities/handlers.h"
#include "entities/shape_records.h"

namespace dz {
namespace {

constexpr GroupField kCircleFields[] = {{10, Take::Length, Need::Required},
                                        {20, Take::Length, Need::Required},
                                        {40, Take::Length, Need::Required}};

}  // namespace

void ConvertCircle(Conversion& run) {
  EntityAttributes attributes;
  Groups g(kCircleFields);
  if (!ReadEntityGroups(run, g, attributes)) return;
  ApplyEntityPlane(run, attributes);
  const double cx = g.Number(10), cy = g.Number(20), radius = g.Number(40);

  BeginRecord(run);
  ApplyCommonAttributes(run, attributes);
  // The radius is taken as it is: zero and negative radii are not refused.
  WriteEllipseRecord(run, {cx, cy}, {cx + radius, cy}, {cx, cy + radius});
}

}  // namespace dz
