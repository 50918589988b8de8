// SPLINE and HELIX: line records along the curve. The control points
// (10/20, in world coordinates, projected onto the drawing's plane) are
// mapped by the current transformation first, since a B-spline is the
// spline of its mapped control points; the curve is then flattened there,
// within kSplineTolerance of the true curve both ways, every knot span cut
// into at least four pieces (geom/spline.h). Weights (41) make it rational.
// Without knots (40) the clamped uniform knot vector is meant. The closed
// and periodic flags need nothing of their own: a closed curve is stored
// with its wrapped control points and a matching knot vector.
//
// A spline of fit points only (11/21/31, no control points) is the cubic
// through them with the end tangents 12/22/32 and 13/23/33 when both are
// given (estimated otherwise), as geom's InterpolateFitPoints builds it.
//
// A HELIX is a spline followed by its own groups (from 100 AcDbHelix on:
// axis, start point, radius, turns), which reuse the spline's codes and are
// passed over.
//
// Faults skip the entity (in the modern reader): Error 19 for a spline with
// neither control points nor two fit points or a point without its 20;
// Error 21 past a limit (kMaxSplineControlPoints control points and
// weights, kMaxSplineKnots knots, kMaxFitPoints fit points) at the group one
// too many, for a degree, knot vector, weight or point the curve cannot be
// built from, and for a curve that needs more than kMaxSplinePoints points
// (the records written until then stay).
#include <cstdint>
#include <span>
#include <string_view>

#include "core/conversion.h"
#include "core/errors.h"
#include "core/group_reader.h"
#include "core/group_table.h"
#include "core/layers.h"
#include "core/modern_attributes.h"
#include "core/run_report.h"
#include "entities/entity_scratch.h"
#include "entities/handlers.h"
#include "entities/polyline_segments.h"
#include "entities/shape_records.h"
#include "geom/spline.h"

namespace dz {
namespace {

// How far, in ZRG units (millimetres), the lines may lie from the curve.
constexpr double kSplineTolerance = 0.01;

struct SplineReading {
  SplineScratch* storage = nullptr;
  int32_t start = 0;  // the code line of the entity's code 0 group
  bool helix = false;  // the helix's own groups have begun
  std::size_t controlX = 0, controlY = 0;
  std::size_t fitX = 0, fitY = 0;
  std::size_t knots = 0, weights = 0;
  // The first value line of each list, for the messages.
  int32_t firstControl = 0, firstKnot = 0, firstWeight = 0, firstFit = 0;
  bool tangentSeen[2] = {};
  Vec3 tangent[2];
};

SplineReading& Of(void* context) {
  return *static_cast<SplineReading*>(context);
}

// One more value for a list that holds at most limit: Error 21 at the group
// one too many.
void Grow(Conversion& run, std::size_t& count, std::size_t limit, int32_t& first) {
  if (count >= limit) ReportError(run, Error::IllegalValue, GroupLines(run));
  if (count == 0) first = run.reader.LineCount;
  ++count;
}

// A point's y must follow its x: Error 19 over the entity's lines so far.
void RequireX(Conversion& run, const SplineReading& s, std::size_t xs, std::size_t ys) {
  if (ys + 1 != xs) ReportError(run, Error::IncompleteEntity, DefinitionLines(run, s.start));
}

void OnSubclass(Conversion& run, FieldValue&, void* context) {
  const GroupReader& r = run.reader;
  if (std::string_view(r.GroupValue, static_cast<std::size_t>(r.GroupValueLength)) == "AcDbHelix")
    Of(context).helix = true;
}

void OnControlX(Conversion& run, FieldValue& value, void* context) {
  SplineReading& s = Of(context);
  if (s.helix) return;
  RequireX(run, s, s.controlX + 1, s.controlY);
  Grow(run, s.controlX, kMaxSplineControlPoints, s.firstControl);
  s.storage->ControlPoints[s.controlX - 1].x = value.number;
}

void OnControlY(Conversion& run, FieldValue& value, void* context) {
  SplineReading& s = Of(context);
  if (s.helix) return;
  RequireX(run, s, s.controlX, s.controlY);
  s.storage->ControlPoints[s.controlY++].y = value.number;
}

void OnFitX(Conversion& run, FieldValue& value, void* context) {
  SplineReading& s = Of(context);
  if (s.helix) return;
  RequireX(run, s, s.fitX + 1, s.fitY);
  Grow(run, s.fitX, kMaxFitPoints, s.firstFit);
  s.storage->FitPoints[s.fitX - 1] = {value.number, 0.0, 0.0};
}

void OnFitY(Conversion& run, FieldValue& value, void* context) {
  SplineReading& s = Of(context);
  if (s.helix) return;
  RequireX(run, s, s.fitX, s.fitY);
  s.storage->FitPoints[s.fitY++].y = value.number;
}

void OnFitZ(Conversion&, FieldValue& value, void* context) {
  SplineReading& s = Of(context);
  if (!s.helix && s.fitX > 0) s.storage->FitPoints[s.fitX - 1].z = value.number;
}

void OnKnot(Conversion& run, FieldValue& value, void* context) {
  SplineReading& s = Of(context);
  if (s.helix) return;
  Grow(run, s.knots, kMaxSplineKnots, s.firstKnot);
  s.storage->Knots[s.knots - 1] = value.number;
}

void OnWeight(Conversion& run, FieldValue& value, void* context) {
  SplineReading& s = Of(context);
  if (s.helix) return;
  Grow(run, s.weights, kMaxSplineControlPoints, s.firstWeight);
  s.storage->Weights[s.weights - 1] = value.number;
}

// The tangents' x, y and z: 12/22/32 (start) and 13/23/33 (end).
template <int End, int Axis>
void OnTangent(Conversion& run, FieldValue& value, void* context) {
  SplineReading& s = Of(context);
  if (s.helix) return;
  (void)run;
  s.tangentSeen[End] = true;
  double* axes[3] = {&s.tangent[End].x, &s.tangent[End].y, &s.tangent[End].z};
  *axes[Axis] = value.number;
}

constexpr GroupField kSplineFields[] = {
    {100, Take::Present, Need::Repeated, OnSubclass},
    {71, Take::Int},
    {10, Take::Length, Need::Repeated, OnControlX},
    {20, Take::Length, Need::Repeated, OnControlY},
    {11, Take::Length, Need::Repeated, OnFitX},
    {21, Take::Length, Need::Repeated, OnFitY},
    {31, Take::Length, Need::Repeated, OnFitZ},
    {40, Take::Double, Need::Repeated, OnKnot},
    {41, Take::Double, Need::Repeated, OnWeight},
    {12, Take::Double, Need::Repeated, OnTangent<0, 0>},
    {22, Take::Double, Need::Repeated, OnTangent<0, 1>},
    {32, Take::Double, Need::Repeated, OnTangent<0, 2>},
    {13, Take::Double, Need::Repeated, OnTangent<1, 0>},
    {23, Take::Double, Need::Repeated, OnTangent<1, 1>},
    {33, Take::Double, Need::Repeated, OnTangent<1, 2>}};

// Writes a line record from each point to the next, leaving out lines of no
// length; a curve that is one point gives one dot.
class SegmentSink final : public PointSink {
 public:
  SegmentSink(Conversion& run, const ResolvedAttributes& attributes)
      : run_(run), attributes_(attributes) {}

  bool Add(Vec2 p) override {
    if (points_++ > 0 && (p.x != last_.x || p.y != last_.y)) Write(last_, p);
    last_ = p;
    return true;
  }
  void Finish() {
    if (points_ > 0 && written_ == 0) Write(last_, last_);
  }

 private:
  void Write(Vec2 a, Vec2 b) {
    BeginSegmentRecord(run_, attributes_, 0.0);
    WriteMappedLineRecord(run_, {a.x, a.y}, {b.x, b.y});
    ++written_;
  }

  Conversion& run_;
  const ResolvedAttributes& attributes_;
  std::size_t points_ = 0;
  std::size_t written_ = 0;
  Vec2 last_;
};

// The line a curve fault names: the group its status is about.
At FaultLine(const SplineReading& s, int32_t degreeLine, GeomStatus status) {
  int32_t line = s.start + 1;
  switch (status) {
    case GeomStatus::DegreeOutOfRange:
      line = degreeLine;
      break;
    case GeomStatus::KnotCountMismatch:
    case GeomStatus::BadKnots:
    case GeomStatus::EmptyDomain:
      line = s.firstKnot;
      break;
    case GeomStatus::BadWeights:
      line = s.firstWeight;
      break;
    case GeomStatus::TooFewControlPoints:
    case GeomStatus::TooManyControlPoints:
    case GeomStatus::BadPoint:
      line = s.firstControl;
      break;
    case GeomStatus::TooFewFitPoints:
    case GeomStatus::FitPointsTooClose:
    case GeomStatus::TooManyFitPoints:
      line = s.firstFit;
      break;
    default:
      break;
  }
  return Line(line != 0 ? line : s.start + 1);
}

Vec2 Mapped(const Transform& t, double x, double y) {
  Point p{x, y};
  TransformPoint(p, p, t);
  return {p.x, p.y};
}

}  // namespace

void ConvertSpline(Conversion& run) {
  EntityAttributes attributes;
  SplineReading s;
  s.storage = &SplineStorage(run);
  s.start = run.reader.LineCount - 1;
  Groups g(kSplineFields);
  g.context = &s;
  const bool drawn = ReadEntityGroups(run, g, attributes);
  if (s.controlX != s.controlY || s.fitX != s.fitY)
    ReportError(run, Error::IncompleteEntity, DefinitionLines(run, s.start));
  if (!drawn) return;
  if (s.controlX == 0 && s.fitX < 2)
    ReportError(run, Error::IncompleteEntity, DefinitionLines(run, s.start));

  SplineScratch& storage = *s.storage;
  const Transform& t = run.transform.CurrentTransform;
  SplineCurve curve;
  GeomStatus status = GeomStatus::Ok;
  if (s.controlX > 0) {
    curve.Degree = g.Int(71, 3);
    for (std::size_t i = 0; i < s.controlX; ++i)
      storage.ControlPoints[i] = Mapped(t, storage.ControlPoints[i].x, storage.ControlPoints[i].y);
    curve.ControlPoints = std::span<const Vec2>(storage.ControlPoints.data(), s.controlX);
    std::size_t knots = s.knots;
    if (knots == 0) {
      knots = s.controlX + static_cast<std::size_t>(curve.Degree) + 1;
      if (curve.Degree < 1 || curve.Degree > kMaxSplineDegree)
        status = GeomStatus::DegreeOutOfRange;
      else
        status = MakeClampedKnots(s.controlX, curve.Degree, storage.Knots);
    }
    curve.Knots = std::span<const double>(storage.Knots.data(), knots);
    curve.Weights = std::span<const double>(storage.Weights.data(), s.weights);
  } else {
    const Vec3* tangents[2] = {nullptr, nullptr};
    // Both or neither, as the fit points' usual reading takes them.
    if (s.tangentSeen[0] && s.tangentSeen[1]) tangents[0] = &s.tangent[0], tangents[1] = &s.tangent[1];
    status = InterpolateFitPoints(std::span<const Vec3>(storage.FitPoints.data(), s.fitX),
                                  tangents[0], tangents[1], storage.Workspace);
    const SplineWorkspace& w = storage.Workspace;
    for (std::size_t i = 0; i < w.FitControlCount; ++i)
      storage.ControlPoints[i] = Mapped(t, w.FitControlPoints[i].x, w.FitControlPoints[i].y);
    curve.Degree = 3;
    curve.ControlPoints = std::span<const Vec2>(storage.ControlPoints.data(), w.FitControlCount);
    curve.Knots = std::span<const double>(w.FitKnots.data(), w.FitControlCount + 4);
  }
  if (status == GeomStatus::Ok) status = CheckSpline(curve);
  if (status != GeomStatus::Ok) ReportError(run, Error::IllegalValue, FaultLine(s, g.LineOf(71), status));

  const ResolvedAttributes resolved = ResolveModernAttributes(run, attributes);
  SegmentSink sink(run, resolved);
  status = FlattenSpline(curve, kSplineTolerance, storage.Workspace, sink);
  if (!IsComplete(status)) ReportError(run, Error::IllegalValue, Line(s.start + 1));
  sink.Finish();
  MarkApproximated(run);
}

}  // namespace dz
