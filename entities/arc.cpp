// ARC: one elliptical-arc record with its parameter angles; the arc is never
// broken into segments.
#include "entities/arc.h"

#include <cmath>

#include "core/conversion.h"
#include "core/dispatch.h"
#include "core/group_reader.h"
#include "core/errors.h"
#include "geom/angles.h"
#include "geom/arc_angles.h"
#include "entities/handlers.h"
#include "core/output.h"

namespace dz {

void WriteArcRecord(Conversion& run, const Point& m, const Point& a90, const Point& a0,
                    const Point& s, const Point& e) {
  RecordBuffer& record = run.record;
  record.ObjectKind = KindArc;
  double startAngle = 0.0;
  double endAngle = 0.0;
  ArcParameterAngles(m, a90, a0, s, e, &startAngle, &endAngle);
  AddPoint(record, m.x, m.y);
  AddPoint(record, a90.x, a90.y);
  AddPoint(record, a0.x, a0.y);
  AddPoint(record, s.x, s.y);
  AddPoint(record, e.x, e.y);
  AddParams(record, startAngle, endAngle);
  AppendRecord(run);
}

void ConvertArc(Conversion& run) {
  GroupReader& r = run.reader;
  EntityAttributes attributes;
  int32_t seen[5];  // 10, 20, 40, 50, 51
  ClearSeenLines(seen, 5);
  const int32_t firstLine = r.LineCount - 1;
  double cx = 0.0, cy = 0.0, radius = 0.0;
  double startDegrees = 0.0, endDegrees = 0.0;

  for (;;) {
    ReadGroup(run);
    if (r.GroupCode == 0) {
      LookupKeyword(run);
      break;
    }
    if (ReadCommonGroup(run, attributes)) continue;
    double* length = nullptr;
    double* angle = nullptr;
    switch (r.GroupCode) {
      case 10:
        MarkSeen(run, seen[0]);
        length = &cx;
        break;
      case 20:
        MarkSeen(run, seen[1]);
        length = &cy;
        break;
      case 40:
        MarkSeen(run, seen[2]);
        length = &radius;
        break;
      case 50:
        MarkSeen(run, seen[3]);
        angle = &startDegrees;
        break;
      case 51:
        MarkSeen(run, seen[4]);
        angle = &endDegrees;
        break;
      default:
        break;
    }
    if (length) {
      ParseDouble(run);
      *length = r.DoubleValue * kUnitFactor;
    } else if (angle) {
      ParseDouble(run);
      if (r.DoubleValue < -360.0 || r.DoubleValue > 720.0) ReportError(run, Error::IllegalValue, GroupLines(run));
      *angle = r.DoubleValue;
    }
  }

  if (attributes.LayerSeen == 0 || !AllSeen(seen, 5)) ReportError(run, Error::IncompleteEntity, DefinitionLines(run, firstLine));

  BeginRecord(run);
  ApplyCommonAttributes(run, attributes);

  const double start = Radians(startDegrees);
  const double end = Radians(endDegrees);
  Point m{cx, cy};
  Point s{std::cos(start) * radius + cx, std::sin(start) * radius + cy};
  Point e{std::cos(end) * radius + cx, std::sin(end) * radius + cy};
  Point a90{cx, cy + radius};
  Point a0{cx + radius, cy};
  const Transform& t = run.transform.CurrentTransform;
  TransformPoint(m, m, t);
  TransformPoint(s, s, t);
  TransformPoint(e, e, t);
  TransformPoint(a90, a90, t);
  TransformPoint(a0, a0, t);

  WriteArcRecord(run, m, a90, a0, s, e);
}

}  // namespace dz
