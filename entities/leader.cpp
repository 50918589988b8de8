// LEADER: a line record along each pair of consecutive vertices (10/20, in
// world coordinates), and unless its arrowhead flag (71) is 0, the standard
// closed filled arrowhead at the first vertex, pointing away from the second:
// a filled polygon with its tip at the vertex, length $DIMASZ × $DIMSCALE
// (a $DIMSCALE of 0 counts as 1) and half that length / 3 wide on either side,
// its fourth corner the third. The path type (72) is not read: a spline
// leader is drawn by its straight segments, and the hook line and the
// annotation are not part of it (the annotation is an entity of its own).
// Fewer than two vertices is Error 19; more than kMaxHeldVertices skips the
// leader (over a limit).
#include <cmath>

#include "core/conversion.h"
#include "core/group_reader.h"
#include "core/group_table.h"
#include "core/layers.h"
#include "core/modern_attributes.h"
#include "core/output.h"
#include "core/run_report.h"
#include "entities/entity_scratch.h"
#include "entities/handlers.h"
#include "entities/shape_records.h"

namespace dz {
namespace {

struct LeaderVertices {
  HeldVertex* held = nullptr;
  int count = 0;
  bool tooMany = false;
  int32_t xLine = 0;  // the line of the x not yet matched by its y
};

LeaderVertices& Of(void* context) {
  return *static_cast<LeaderVertices*>(context);
}

void TakeX(Conversion& run, FieldValue& value, void* context) {
  LeaderVertices& v = Of(context);
  v.xLine = run.reader.LineCount;
  if (v.count >= kMaxHeldVertices) {
    v.tooMany = true;
    return;
  }
  v.held[v.count].x = value.number;
}

void TakeY(Conversion& run, FieldValue& value, void* context) {
  LeaderVertices& v = Of(context);
  if (v.xLine == 0) ReportError(run, Error::IncompleteEntity, GroupLines(run));
  v.xLine = 0;
  if (v.count >= kMaxHeldVertices) return;
  v.held[v.count++].y = value.number;
}

constexpr GroupField kLeaderFields[] = {{10, Take::Length, Need::Repeated, TakeX},
                                        {20, Take::Length, Need::Repeated, TakeY},
                                        {71, Take::Int}};

void BeginLeaderRecord(Conversion& run, const ResolvedAttributes& a) {
  BeginRecord(run);
  RecordBuffer& record = run.record;
  record.LayerIndex = a.Layer;
  SetRecordColor(record, a.Color);
  record.LineType = static_cast<uint16_t>(a.LineStyle);
  record.LineWidth = a.LineWidth;
}

void WriteArrowhead(Conversion& run, const ResolvedAttributes& a, Point tip, Point from) {
  const HeaderVariables& header = run.drawing.Header;
  const double scale = header.DimScale != 0.0 ? header.DimScale : 1.0;
  const double size = header.DimAsz * scale * run.drawing.UnitFactor;
  const double dx = tip.x - from.x;
  const double dy = tip.y - from.y;
  const double length = std::hypot(dx, dy);
  if (!(size > 0.0) || !(length > 0.0)) return;
  const double ux = dx / length, uy = dy / length;  // along the arrow, towards the tip
  const double half = size / 6.0;
  const Point back{tip.x - size * ux, tip.y - size * uy};
  Point corners[4] = {tip,
                      {back.x - half * uy, back.y + half * ux},
                      {back.x + half * uy, back.y - half * ux},
                      {back.x + half * uy, back.y - half * ux}};
  BeginLeaderRecord(run, a);
  const Transform& m = run.transform.CurrentTransform;
  RecordBuffer& record = run.record;
  record.ObjectKind = KindFilled;
  record.OutlineMode = 0;
  record.FillMode = 2;
  for (Point& p : corners) {
    TransformPoint(p, p, m);
    AddPoint(record, p.x, p.y);
  }
  AppendRecord(run);
}

}  // namespace

void ConvertLeader(Conversion& run) {
  const int32_t start = run.reader.LineCount - 1;
  EntityAttributes attributes;
  LeaderVertices vertices;
  vertices.held = Scratch(run).HeldVertices.get();
  Groups g(kLeaderFields);
  g.context = &vertices;
  if (!ReadEntityGroups(run, g, attributes)) return;
  if (vertices.tooMany) {
    MarkSkipped(run, SkipReason::OverLimit);
    return;
  }
  if (vertices.count < 2 || vertices.xLine != 0)
    ReportError(run, Error::IncompleteEntity, DefinitionLines(run, start));
  const ResolvedAttributes a = ResolveModernAttributes(run, attributes);
  const HeldVertex* v = vertices.held;
  for (int i = 1; i < vertices.count; ++i) {
    BeginLeaderRecord(run, a);
    WriteLineRecord(run, {v[i - 1].x, v[i - 1].y}, {v[i].x, v[i].y});
  }
  if (g.Int(71, 1) != 0) WriteArrowhead(run, a, {v[0].x, v[0].y}, {v[1].x, v[1].y});
}

}  // namespace dz
