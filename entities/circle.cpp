// CIRCLE: one ellipse record holding the centre and the ends of two
// perpendicular radii, so that any block transformation keeps the curve exact.
#include "core/conversion.h"
#include "core/dispatch.h"
#include "core/group_reader.h"
#include "core/errors.h"
#include "entities/handlers.h"
#include "core/output.h"

namespace dz {

void ConvertCircle(Conversion& run) {
  GroupReader& r = run.reader;
  EntityAttributes attributes;
  int32_t seen[3];  // 10, 20, 40
  ClearSeenLines(seen, 3);
  const int32_t firstLine = r.LineCount - 1;
  double cx = 0.0, cy = 0.0, radius = 0.0;

  for (;;) {
    ReadGroup(run);
    if (r.GroupCode == 0) {
      LookupKeyword(run);
      break;
    }
    if (ReadCommonGroup(run, attributes)) continue;
    double* target = nullptr;
    switch (r.GroupCode) {
      case 10:
        MarkSeen(run, seen[0]);
        target = &cx;
        break;
      case 20:
        MarkSeen(run, seen[1]);
        target = &cy;
        break;
      case 40:
        MarkSeen(run, seen[2]);
        target = &radius;
        break;
      default:
        break;
    }
    if (target) {
      ParseDouble(run);
      *target = r.DoubleValue * kUnitFactor;
    }
  }

  if (attributes.LayerSeen == 0 || !AllSeen(seen, 3)) ReportError(run, Error::IncompleteEntity, DefinitionLines(run, firstLine));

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
