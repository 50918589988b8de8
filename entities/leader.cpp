// LEADER: a line record along each pair of consecutive vertices (10/20, in
// world coordinates), or with path type 72 = 1 line records along the cubic
// spline through them, whose end tangents are its first and last segments
// (flattened within 0.01 mm, geom/spline.h); and unless its arrowhead flag
// (71) is 0, the standard closed filled arrowhead at the first vertex,
// pointing away from the second: a filled polygon with its tip at the
// vertex, $DIMASZ × $DIMSCALE long (a $DIMSCALE of 0 counts as 1) and a
// third of that wide, its fourth corner the third. The hook line and the
// annotation are not drawn with it (the annotation is an entity of its own);
// the dimension style and its overrides are not read. Fewer than two
// vertices is Error 19; more than kMaxHeldVertices skips the leader (over a
// limit).
#include <cmath>
#include <span>

#include "core/conversion.h"
#include "core/group_reader.h"
#include "core/group_table.h"
#include "core/layers.h"
#include "core/modern_attributes.h"
#include "core/output.h"
#include "core/run_report.h"
#include "entities/entity_scratch.h"
#include "entities/handlers.h"
#include "entities/polyline_segments.h"
#include "entities/shape_records.h"
#include "geom/spline.h"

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
                                        {71, Take::Int},
                                        {72, Take::Int}};

// How far, in ZRG units (millimetres), the lines of a spline leader may lie
// from its curve.
constexpr double kLeaderTolerance = 0.01;

// Line records from each point of the flattened curve to the next.
class LeaderSegments final : public PointSink {
 public:
  LeaderSegments(Conversion& run, const ResolvedAttributes& a) : run_(run), a_(a) {}
  bool Add(Vec2 p) override {
    if (points_++ > 0 && (p.x != last_.x || p.y != last_.y)) {
      BeginSegmentRecord(run_, a_, 0.0);
      WriteMappedLineRecord(run_, {last_.x, last_.y}, {p.x, p.y});
    }
    last_ = p;
    return true;
  }

 private:
  Conversion& run_;
  const ResolvedAttributes& a_;
  std::size_t points_ = 0;
  Vec2 last_;
};

// The spline through the vertices, in output coordinates; false when the
// vertices make no curve (all at one place), which is then drawn straight.
bool WriteSplinePath(Conversion& run, const ResolvedAttributes& a, const HeldVertex* v, int count) {
  SplineScratch& s = SplineStorage(run);
  const Transform& t = run.transform.CurrentTransform;
  for (int i = 0; i < count; ++i) {
    Point p{v[i].x, v[i].y};
    TransformPoint(p, p, t);
    s.FitPoints[static_cast<std::size_t>(i)] = {p.x, p.y, 0.0};
  }
  const std::size_t n = static_cast<std::size_t>(count);
  const Vec3 start{s.FitPoints[1].x - s.FitPoints[0].x, s.FitPoints[1].y - s.FitPoints[0].y, 0.0};
  const Vec3 end{s.FitPoints[n - 1].x - s.FitPoints[n - 2].x,
                 s.FitPoints[n - 1].y - s.FitPoints[n - 2].y, 0.0};
  if (InterpolateFitPoints(std::span<const Vec3>(s.FitPoints.data(), n), &start, &end,
                           s.Workspace) != GeomStatus::Ok)
    return false;
  const SplineWorkspace& w = s.Workspace;
  for (std::size_t i = 0; i < w.FitControlCount; ++i)
    s.ControlPoints[i] = {w.FitControlPoints[i].x, w.FitControlPoints[i].y};
  SplineCurve curve;
  curve.Degree = 3;
  curve.ControlPoints = std::span<const Vec2>(s.ControlPoints.data(), w.FitControlCount);
  curve.Knots = std::span<const double>(w.FitKnots.data(), w.FitControlCount + 4);
  if (CheckSpline(curve) != GeomStatus::Ok) return false;
  LeaderSegments sink(run, a);
  const GeomStatus status = FlattenSpline(curve, kLeaderTolerance, s.Workspace, sink);
  if (!IsComplete(status)) ReportError(run, Error::IllegalValue, GroupLines(run));
  MarkApproximated(run);
  return true;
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
  BeginSegmentRecord(run, a, 0.0);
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
  const bool curved = g.Int(72) == 1 && vertices.count <= static_cast<int>(kMaxFitPoints) &&
                      WriteSplinePath(run, a, v, vertices.count);
  for (int i = 1; !curved && i < vertices.count; ++i) {
    BeginSegmentRecord(run, a, 0.0);
    WriteLineRecord(run, {v[i - 1].x, v[i - 1].y}, {v[i].x, v[i].y});
  }
  if (g.Int(71, 1) != 0) WriteArrowhead(run, a, {v[0].x, v[0].y}, {v[1].x, v[1].y});
}

}  // namespace dz
