// CIRCLE: one ellipse record holding the centre and the ends of two
// perpendicular radii, so that any block transformation keeps the curve exact.
#include "core/conversion.h"
#include "core/group_table.h"
#include "core/layers.h"
#include "core/modern_attributes.h"
#include "core/output.h"
#include "entities/handlers.h"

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
  Point centre{cx, cy};
  Point axis0{cx + radius, cy};
  Point axis90{cx, cy + radius};
  const Transform& m = run.transform.CurrentTransform;
  TransformPoint(centre, centre, m);
  TransformPoint(axis0, axis0, m);
  TransformPoint(axis90, axis90, m);

  RecordBuffer& record = run.record;
  record.ObjectKind = KindEllipse;
  AddPoint(record, centre.x, centre.y);
  AddPoint(record, axis0.x, axis0.y);
  AddPoint(record, axis90.x, axis90.y);
  AppendRecord(run);
}

}  // namespace dz
