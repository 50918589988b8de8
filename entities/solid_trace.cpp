// SOLID and TRACE: one filled four-corner polygon each. The two entities have
// the same groups and give the same record.
#include "core/conversion.h"
#include "core/dispatch.h"
#include "core/group_reader.h"
#include "core/errors.h"
#include "entities/handlers.h"
#include "core/output.h"

namespace dz {
namespace {

void ConvertFilledRecord(Conversion& run) {
  GroupReader& r = run.reader;
  EntityAttributes attributes;
  // The x and y groups of corners 1 to 4: 10/20, 11/21, 12/22, 13/23.
  int32_t seen[8];  // x1, y1, x2, y2, x3, y3, x4, y4
  ClearSeenLines(seen, 8);
  const int32_t firstLine = r.LineCount - 1;
  Point corners[4];

  for (;;) {
    ReadGroup(run);
    if (r.GroupCode == 0) {
      LookupKeyword(run);
      break;
    }
    if (ReadCommonGroup(run, attributes)) continue;
    const int code = r.GroupCode;
    double* target = nullptr;
    if (code >= 10 && code <= 13) {
      const int corner = code - 10;
      MarkSeen(run, seen[2 * corner]);
      target = &corners[corner].x;
    } else if (code >= 20 && code <= 23) {
      const int corner = code - 20;
      MarkSeen(run, seen[2 * corner + 1]);
      target = &corners[corner].y;
    }
    if (target) {
      ParseDouble(run);
      *target = r.DoubleValue * kUnitFactor;
    }
  }

  // A SOLID or TRACE without its fourth corner is incomplete, too.
  if (attributes.LayerSeen == 0 || !AllSeen(seen, 8)) ReportError(run, Error::IncompleteEntity, DefinitionLines(run, firstLine));

  BeginRecord(run);
  ApplyCommonAttributes(run, attributes);
  const Transform& m = run.transform.CurrentTransform;
  for (Point& p : corners) TransformPoint(p, p, m);

  RecordBuffer& record = run.record;
  record.ObjectKind = KindFilled;
  record.OutlineMode = 0;
  record.FillMode = 2;
  // Corners 3 and 4 run the same way as 1 and 2, so the outline is 1, 2, 4, 3.
  AddPoint(record, corners[0].x, corners[0].y);
  AddPoint(record, corners[1].x, corners[1].y);
  AddPoint(record, corners[3].x, corners[3].y);
  AddPoint(record, corners[2].x, corners[2].y);
  AppendRecord(run);
}

}  // namespace

void ConvertSolid(Conversion& run) {
  ConvertFilledRecord(run);
}

void ConvertTrace(Conversion& run) {
  ConvertFilledRecord(run);
}

}  // namespace dz
