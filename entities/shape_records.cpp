// The line, ellipse and elliptical-arc records that several entities share.
#include "entities/shape_records.h"

#include "core/conversion.h"
#include "core/modern_tables.h"
#include "core/output.h"
#include "geom/arc_angles.h"

namespace dz {

void WriteLineRecord(Conversion& run, Point start, Point end) {
  const Transform& t = run.transform.CurrentTransform;
  TransformPoint(start, start, t);
  TransformPoint(end, end, t);
  WriteMappedLineRecord(run, start, end);
}

namespace {

// The record of mapped points with the given parameters.
void AppendArc(Conversion& run, Point m, Point a90, Point a0, Point s, Point e, double start,
               double end) {
  run.record.ObjectKind = KindArc;
  AppendPairRecord<5, 1>(run, {m.x, m.y, a90.x, a90.y, a0.x, a0.y, s.x, s.y, e.x, e.y, start, end});
}

}  // namespace

void WriteArcRecord(Conversion& run, Point m, Point a90, Point a0, Point s, Point e) {
  const Transform& t = run.transform.CurrentTransform;
  for (Point* p : {&m, &a90, &a0, &s, &e}) TransformPoint(*p, *p, t);
  double startAngle = 0.0;
  double endAngle = 0.0;
  ArcParameterAngles(m, a90, a0, s, e, &startAngle, &endAngle);
  AppendArc(run, m, a90, a0, s, e, startAngle, endAngle);
}

void WriteMappedArcRecord(Conversion& run, Point m, Point a90, Point a0, Point s, Point e,
                          double start, double end) {
  AppendArc(run, m, a90, a0, s, e, start, end);
}

void WriteEllipseRecord(Conversion& run, Point m, Point a0, Point a90) {
  const Transform& t = run.transform.CurrentTransform;
  for (Point* p : {&m, &a0, &a90}) TransformPoint(*p, *p, t);
  WriteMappedEllipseRecord(run, m, a0, a90);
}

void WriteMappedEllipseRecord(Conversion& run, Point m, Point a0, Point a90) {
  run.record.ObjectKind = KindEllipse;
  AppendPairRecord<3>(run, {m.x, m.y, a0.x, a0.y, a90.x, a90.y});
}

Point MapWorldPoint(const Conversion& run, double x, double y, double z) {
  if (run.drawing.Modern && run.modern && run.modern->Placement.Tilted) {
    const Placement3& p = run.modern->Placement;
    return {p.L[0] * x + p.L[1] * y + p.L[2] * z + p.t[0],
            p.L[3] * x + p.L[4] * y + p.L[5] * z + p.t[1]};
  }
  Point q{x, y};
  TransformPoint(q, q, run.transform.CurrentTransform);
  return q;
}

void WriteMappedLineRecord(Conversion& run, Point start, Point end) {
  run.record.ObjectKind = KindLine;
  AppendPairRecord<2>(run, {start.x, start.y, end.x, end.y});
}

}  // namespace dz
