// ARC: one elliptical-arc record with its parameter angles; the arc is never
// broken into segments.
#include "entities/arc.h"

#include <cmath>

#include "core/conversion.h"
#include "core/group_table.h"
#include "core/layers.h"
#include "core/output.h"
#include "entities/handlers.h"
#include "geom/angles.h"
#include "geom/arc_angles.h"

namespace dz {
namespace {

constexpr GroupField kArcFields[] = {
    {10, Take::Length, Need::Required}, {20, Take::Length, Need::Required},
    {40, Take::Length, Need::Required}, {50, Take::Angle, Need::Required},
    {51, Take::Angle, Need::Required}};

}  // namespace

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
  EntityAttributes attributes;
  Groups g(kArcFields);
  ReadEntityGroups(run, g, attributes);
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
  const Transform& t = run.transform.CurrentTransform;
  TransformPoint(m, m, t);
  TransformPoint(s, s, t);
  TransformPoint(e, e, t);
  TransformPoint(a90, a90, t);
  TransformPoint(a0, a0, t);

  WriteArcRecord(run, m, a90, a0, s, e);
}

}  // namespace dz
