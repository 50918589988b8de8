// HATCH: a solid fill (70 & 1) as filled triangles, a pattern fill as the
// lines of its boundary.
//
// The boundary paths (91 of them, each starting with its flags 92) become
// closed rings in the hatch's plane, curves flattened within kHatchTolerance
// (ZRG millimetres, after the placement of the hatch):
//   polyline path (92 & 2)   vertices 10/20 with their bulges 42 (after the
//                            vertex); the last vertex joins the first with its
//                            bulge when the path is closed (73), else straight
//   edge path                edges by type 72: 1 line 10/20 to 11/21; 2 circular
//                            arc, centre 10/20, radius 40, angles 50 and 51 in
//                            degrees, counter-clockwise unless 73 is 0 (then
//                            stored measured clockwise); 3 elliptical arc,
//                            centre 10/20, major axis 11/21 (relative), ratio
//                            40, angles 50/51 as for arcs; 4 spline, degree
//                            94, knots 40, control points 10/20 with weights
//                            42, or fit points 11/21 with end tangents 12/22
//                            and 13/23 when it has no control points
//                            (geom/flatten.h, geom/spline.h)
// Edges join as a pen draws them: an edge that starts where the ring ends
// continues it; one that ends there is taken backwards; one that meets the
// ring's start is put before it; after a gap, a closed ring is finished and a
// new one starts, an open one is continued by a straight line across the gap.
//
// The fill: the hatch style 75 chooses the paths (0 all, 1 the external
// (92 & 1) and outermost (92 & 16) ones, 2 the external ones only), the
// region is what the even-odd rule makes of them (a ring inside another is a
// hole, one inside that an island, ...), cut into triangles by
// geom/triangulate.h, each written as a filled polygon whose fourth corner is
// its third. Rings without area are left out. The triangles are written when
// their areas add up to the region's (measured by the slabs of geom/slabs.h,
// within 1e-7 of it); rings that cross or touch one another, which the
// triangulation may not cover as the even-odd rule fills them (two curves
// that touch cross once flattened), are cut into the trapezoids of those
// horizontal slabs instead, each a filled polygon of four corners. A pattern hatch is drawn as
// line records along every boundary path and counted in the report as a
// pattern not filled.
//
// Limits: kMaxRingVertices points in all rings of one hatch and kMaxRings
// rings; past them the hatch is skipped and reported (over a limit). An edge
// the curves cannot be built from (a spline with bad knots, say) is Error 21.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <span>

#include "core/conversion.h"
#include "core/errors.h"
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
#include "geom/angles.h"
#include "geom/flatten.h"
#include "geom/slabs.h"
#include "geom/spline.h"
#include "geom/triangulate.h"

namespace dz {

// The rings, triangles and edge points of one hatch; made by the first.
struct HatchScratch {
  RingSet Rings;
  std::array<int32_t, kMaxRings + 1> RingFlags;
  std::array<Vec2, kMaxRingVertices> EdgePoints;
  TriangulateWorkspace Workspace;
  // The triangles, kept until the whole region is cut.
  struct Triangle {
    Vec2 a, b, c;
  };
  std::array<Triangle, kMaxTriangulateNodes> Triangles;
  SlabWorkspace Slabs;
};

namespace {

// How far, in ZRG millimetres, the rings may lie from the true boundary.
constexpr double kHatchTolerance = 0.01;

constexpr int32_t kPathExternal = 1;
constexpr int32_t kPathPolyline = 2;
constexpr int32_t kPathOutermost = 16;

enum class EdgeType : int16_t { None = 0, Line = 1, Arc = 2, Ellipse = 3, Spline = 4 };
enum class Phase : uint8_t { Header, Path, AfterPaths };

// One edge as its groups come.
struct Edge {
  EdgeType type = EdgeType::None;
  int32_t line = 0;  // the value line of its 72
  Vec2 p10, p11, t12, t13;
  bool t12Seen = false, t13Seen = false;
  double v40 = 0.0, v50 = 0.0, v51 = 0.0;
  int16_t v73 = 1;
  int16_t degree = 3;
  std::size_t controlX = 0, controlY = 0, knots = 0, weights = 0, fitX = 0, fitY = 0;
};

struct HatchReading {
  RingSet* rings = nullptr;
  std::span<int32_t> ringFlags;  // the flags 92 of each ring's path
  PointBuffer* edgePoints = nullptr;
  SplineScratch* spline = nullptr;
  double unit = 1.0;       // the drawing's unit factor
  double tolerance = 0.0;  // in the hatch's own coordinates
  Phase phase = Phase::Header;
  bool curved = false;
  // The path being read.
  int32_t pathFlags = 0;
  bool closed = false;  // 73 of a polyline path
  // Polyline vertices: the last complete one and the first.
  int vertices = 0;
  bool xPending = false;
  Vec2 pending, first, previous;
  double firstBulge = 0.0, previousBulge = 0.0;
  Edge edge;
};

HatchReading& Of(void* context) {
  return *static_cast<HatchReading*>(context);
}

bool IsPolyline(const HatchReading& h) {
  return (h.pathFlags & kPathPolyline) != 0;
}

// A ring is opened for each path, and for each piece of an edge path that
// a gap separates; it remembers its path's flags.
void OpenRing(HatchReading& h) {
  RingSet& rs = *h.rings;
  if (!BeginRing(rs)) return;
  if (rs.RingCount < h.ringFlags.size()) h.ringFlags[rs.RingCount] = h.pathFlags;
}

void AddRing(HatchReading& h, Vec2 p) {
  (void)AddRingPoint(*h.rings, p);
}

// Points that a rounding unit separates count as one where edges meet.
bool Close(Vec2 a, Vec2 b) {
  const double scale = 1.0 + std::max(std::max(std::fabs(a.x), std::fabs(a.y)),
                                      std::max(std::fabs(b.x), std::fabs(b.y)));
  const double eps = 1e-9 * scale;
  return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps;
}

void ReverseOpenRing(RingSet& rs) {
  std::reverse(rs.Points.begin() + rs.RingStart[rs.RingCount],
               rs.Points.begin() + static_cast<std::ptrdiff_t>(rs.PointCount));
}

// The flattened edge joined to the open ring (see the top of this file).
void JoinEdge(HatchReading& h) {
  const std::span<const Vec2> e = h.edgePoints->Points();
  if (e.empty()) return;
  RingSet& rs = *h.rings;
  if (!rs.RingOpen) OpenRing(h);
  const std::size_t start = rs.RingStart[rs.RingCount];
  auto forwards = [&](std::size_t from) {
    for (std::size_t i = from; i < e.size(); ++i) AddRing(h, e[i]);
  };
  auto backwards = [&](std::size_t from) {
    for (std::size_t i = e.size() - from; i-- > 0;) AddRing(h, e[i]);
  };
  if (rs.PointCount == start) {
    forwards(0);
    return;
  }
  const Vec2 ringStart = rs.Points[start];
  const Vec2 ringEnd = rs.Points[rs.PointCount - 1];
  if (Close(ringEnd, e.front())) {
    forwards(1);
  } else if (Close(ringEnd, e.back())) {
    backwards(1);
  } else if (Close(ringStart, e.back())) {
    ReverseOpenRing(rs);
    backwards(1);
  } else if (Close(ringStart, e.front())) {
    ReverseOpenRing(rs);
    forwards(1);
  } else if (rs.PointCount - start > 2 && Close(ringStart, ringEnd)) {
    OpenRing(h);
    forwards(0);
  } else {
    forwards(0);
  }
}

// Flattening failed on the way: past a limit (the ring set's status tells)
// or a curve that cannot be built.
void CheckCurve(Conversion& run, HatchReading& h, GeomStatus status) {
  if (IsComplete(status) || status == GeomStatus::SinkFull ||
      status == GeomStatus::TooManySegments) {
    if (status == GeomStatus::SinkFull || status == GeomStatus::TooManySegments)
      if (h.rings->Status == GeomStatus::Ok) h.rings->Status = GeomStatus::TooManyRingVertices;
    return;
  }
  ReportError(run, Error::IllegalValue, Line(h.edge.line));
}

void FinishSplineEdge(Conversion& run, HatchReading& h) {
  Edge& e = h.edge;
  SplineScratch& s = *h.spline;
  SplineCurve curve;
  GeomStatus status = GeomStatus::Ok;
  if (e.controlX != e.controlY || e.fitX != e.fitY)
    ReportError(run, Error::IncompleteEntity, Line(e.line));
  if (e.controlX > 0) {
    curve.Degree = e.degree;
    curve.ControlPoints = std::span<const Vec2>(s.ControlPoints.data(), e.controlX);
    std::size_t knots = e.knots;
    if (knots == 0) {
      knots = e.controlX + static_cast<std::size_t>(std::max<int16_t>(e.degree, 0)) + 1;
      status = e.degree < 1 || e.degree > kMaxSplineDegree
                   ? GeomStatus::DegreeOutOfRange
                   : MakeClampedKnots(e.controlX, e.degree, s.Knots);
    }
    curve.Knots = std::span<const double>(s.Knots.data(), knots);
    curve.Weights = std::span<const double>(s.Weights.data(), e.weights);
  } else {
    const Vec3 start{e.t12.x, e.t12.y, 0.0};
    const Vec3 end{e.t13.x, e.t13.y, 0.0};
    const bool tangents = e.t12Seen && e.t13Seen;
    status =
        InterpolateFitPoints(std::span<const Vec3>(s.FitPoints.data(), e.fitX),
                             tangents ? &start : nullptr, tangents ? &end : nullptr, s.Workspace);
    const SplineWorkspace& w = s.Workspace;
    for (std::size_t i = 0; i < w.FitControlCount; ++i)
      s.ControlPoints[i] = {w.FitControlPoints[i].x, w.FitControlPoints[i].y};
    curve.Degree = 3;
    curve.ControlPoints = std::span<const Vec2>(s.ControlPoints.data(), w.FitControlCount);
    curve.Knots = std::span<const double>(w.FitKnots.data(), w.FitControlCount + 4);
  }
  if (status == GeomStatus::Ok) status = CheckSpline(curve);
  if (status != GeomStatus::Ok) ReportError(run, Error::IllegalValue, Line(e.line));
  CheckCurve(run, h, FlattenSpline(curve, h.tolerance, s.Workspace, *h.edgePoints));
}

// The edge read so far, flattened and joined to the ring.
void FinishEdge(Conversion& run, HatchReading& h) {
  Edge& e = h.edge;
  PointBuffer& points = *h.edgePoints;
  points.Clear();
  switch (e.type) {
    case EdgeType::None:
      return;
    case EdgeType::Line:
      points.Add(e.p10);
      points.Add(e.p11);
      break;
    case EdgeType::Arc:
      // An arc of no radius is no edge.
      if (e.v40 != 0.0) {
        const EllipticArc arc = HatchArcEdge(e.p10, std::fabs(e.v40) * h.unit, Radians(e.v50),
                                             Radians(e.v51), e.v73 != 0);
        CheckCurve(run, h, FlattenArc(arc, h.tolerance, points));
        h.curved = true;
      }
      break;
    case EdgeType::Ellipse:
      if (e.p11.x != 0.0 || e.p11.y != 0.0) {
        const EllipticArc arc =
            HatchEllipseEdge(e.p10, e.p11, e.v40, Radians(e.v50), Radians(e.v51), e.v73 != 0);
        CheckCurve(run, h, FlattenArc(arc, h.tolerance, points));
        h.curved = true;
      }
      break;
    case EdgeType::Spline:
      FinishSplineEdge(run, h);
      h.curved = true;
      break;
  }
  JoinEdge(h);
  e = Edge{};
}

void PolylineSegment(Conversion& run, HatchReading& h, Vec2 from, Vec2 to, double bulge) {
  if (bulge != 0.0) h.curved = true;
  RingSink sink(*h.rings);
  const GeomStatus status = FlattenBulge(from, to, bulge, Affine2{}, h.tolerance, sink);
  if (status == GeomStatus::SinkFull || status == GeomStatus::TooManySegments) {
    if (h.rings->Status == GeomStatus::Ok) h.rings->Status = GeomStatus::TooManyRingVertices;
  } else if (!IsComplete(status)) {
    ReportError(run, Error::IllegalValue, GroupLines(run));
  }
}

// The end of a path: its last edge, or its closing segment.
void FinishPath(Conversion& run, HatchReading& h) {
  if (h.phase != Phase::Path) return;
  if (IsPolyline(h)) {
    if (h.vertices == 1) AddRing(h, h.first);
    if (h.vertices >= 2 && h.closed) PolylineSegment(run, h, h.previous, h.first, h.previousBulge);
  } else {
    FinishEdge(run, h);
  }
  EndRing(*h.rings);
}

void StartPath(Conversion& run, HatchReading& h, int32_t flags) {
  FinishPath(run, h);
  h.phase = Phase::Path;
  h.pathFlags = flags;
  h.closed = false;
  h.vertices = 0;
  h.xPending = false;
  h.edge = Edge{};
  OpenRing(h);
}

// A list of spline values one longer, refused past its limit.
std::size_t Grow(Conversion& run, std::size_t& count, std::size_t limit) {
  if (count >= limit) ReportError(run, Error::IllegalValue, GroupLines(run));
  return count++;
}

void PolylineGroup(Conversion& run, HatchReading& h, int16_t code, const FieldValue& v) {
  switch (code) {
    case 73:
      h.closed = v.integer != 0;
      break;
    case 10:
      h.pending.x = v.number * h.unit;
      h.xPending = true;
      break;
    case 20: {
      if (!h.xPending) ReportError(run, Error::IncompleteEntity, GroupLines(run));
      h.xPending = false;
      const Vec2 p{h.pending.x, v.number * h.unit};
      if (h.vertices == 0) {
        h.first = p;
        h.firstBulge = 0.0;
      } else {
        PolylineSegment(run, h, h.previous, p, h.previousBulge);
      }
      h.previous = p;
      h.previousBulge = 0.0;
      ++h.vertices;
      break;
    }
    case 42:
      h.previousBulge = v.number;
      break;
    default:
      break;
  }
}

void SplineGroup(Conversion& run, HatchReading& h, int16_t code, const FieldValue& v) {
  Edge& e = h.edge;
  SplineScratch& s = *h.spline;
  switch (code) {
    case 94:
      e.degree = static_cast<int16_t>(std::clamp<int32_t>(v.wide, -1, kMaxSplineDegree + 1));
      break;
    case 40:
      s.Knots[Grow(run, e.knots, kMaxSplineKnots)] = v.number;
      break;
    case 42:
      s.Weights[Grow(run, e.weights, kMaxSplineControlPoints)] = v.number;
      break;
    case 10:
      if (e.controlX != e.controlY) ReportError(run, Error::IncompleteEntity, GroupLines(run));
      s.ControlPoints[Grow(run, e.controlX, kMaxSplineControlPoints)].x = v.number * h.unit;
      break;
    case 20:
      if (e.controlX != e.controlY + 1) ReportError(run, Error::IncompleteEntity, GroupLines(run));
      s.ControlPoints[e.controlY++].y = v.number * h.unit;
      break;
    case 11:
      if (e.fitX != e.fitY) ReportError(run, Error::IncompleteEntity, GroupLines(run));
      s.FitPoints[Grow(run, e.fitX, kMaxFitPoints)] = {v.number * h.unit, 0.0, 0.0};
      break;
    case 21:
      if (e.fitX != e.fitY + 1) ReportError(run, Error::IncompleteEntity, GroupLines(run));
      s.FitPoints[e.fitY++].y = v.number * h.unit;
      break;
    case 12:
      e.t12.x = v.number;
      e.t12Seen = true;
      break;
    case 22:
      e.t12.y = v.number;
      break;
    case 13:
      e.t13.x = v.number;
      e.t13Seen = true;
      break;
    case 23:
      e.t13.y = v.number;
      break;
    default:  // 73 rational, 74 periodic, 95 to 97 counts: the lists say it all
      break;
  }
}

void EdgeGroup(Conversion& run, HatchReading& h, int16_t code, const FieldValue& v) {
  Edge& e = h.edge;
  if (code == 72) {
    FinishEdge(run, h);
    if (v.integer < 1 || v.integer > 4) ReportError(run, Error::IllegalValue, GroupLines(run));
    e.type = static_cast<EdgeType>(v.integer);
    e.line = run.reader.LineCount;
    return;
  }
  if (e.type == EdgeType::Spline) {
    SplineGroup(run, h, code, v);
    return;
  }
  switch (code) {
    case 10:
      e.p10.x = v.number * h.unit;
      break;
    case 20:
      e.p10.y = v.number * h.unit;
      break;
    case 11:
      e.p11.x = v.number * h.unit;
      break;
    case 21:
      e.p11.y = v.number * h.unit;
      break;
    case 40:
      e.v40 = v.number;
      break;
    case 50:
      e.v50 = v.number;
      break;
    case 51:
      e.v51 = v.number;
      break;
    case 73:
      e.v73 = v.integer;
      break;
    default:
      break;
  }
}

// Every group of the hatch's own, in the order of the drawing.
void OnHatchGroup(Conversion& run, FieldValue& value, void* context) {
  HatchReading& h = Of(context);
  const int16_t code = run.reader.GroupCode;
  if (code == 92) {
    StartPath(run, h, value.wide);
    return;
  }
  if (code == 75 || code == 76 || code == 78 || code == 98) {
    FinishPath(run, h);
    h.phase = Phase::AfterPaths;
    return;
  }
  if (h.phase != Phase::Path) return;
  if (IsPolyline(h))
    PolylineGroup(run, h, code, value);
  else
    EdgeGroup(run, h, code, value);
}

constexpr GroupField kHatchFields[] = {{70, Take::Int},
                                       {75, Take::Int, Need::Optional, OnHatchGroup},
                                       {92, Take::Int32, Need::Repeated, OnHatchGroup},
                                       {72, Take::Int, Need::Repeated, OnHatchGroup},
                                       {73, Take::Int, Need::Repeated, OnHatchGroup},
                                       {74, Take::Int, Need::Repeated, OnHatchGroup},
                                       {76, Take::Int, Need::Repeated, OnHatchGroup},
                                       {78, Take::Int, Need::Repeated, OnHatchGroup},
                                       {94, Take::Int32, Need::Repeated, OnHatchGroup},
                                       {98, Take::Int32, Need::Repeated, OnHatchGroup},
                                       {10, Take::Double, Need::Repeated, OnHatchGroup},
                                       {20, Take::Double, Need::Repeated, OnHatchGroup},
                                       {11, Take::Double, Need::Repeated, OnHatchGroup},
                                       {21, Take::Double, Need::Repeated, OnHatchGroup},
                                       {12, Take::Double, Need::Repeated, OnHatchGroup},
                                       {22, Take::Double, Need::Repeated, OnHatchGroup},
                                       {13, Take::Double, Need::Repeated, OnHatchGroup},
                                       {23, Take::Double, Need::Repeated, OnHatchGroup},
                                       {40, Take::Double, Need::Repeated, OnHatchGroup},
                                       {42, Take::Double, Need::Repeated, OnHatchGroup},
                                       {50, Take::Double, Need::Repeated, OnHatchGroup},
                                       {51, Take::Double, Need::Repeated, OnHatchGroup}};

// The largest factor by which the linear part of t stretches a length.
double Stretch(const Transform& t) {
  const double p = t.a * t.a + t.b * t.b, q = t.c * t.c + t.d * t.d;
  const double r = t.a * t.c + t.b * t.d;
  const double mean = (p + q) / 2.0;
  const double spread = std::sqrt(((p - q) / 2.0) * ((p - q) / 2.0) + r * r);
  return std::sqrt(mean + spread);
}

// Keeps the rings of the paths that the hatch style fills.
void KeepFilledRings(RingSet& rs, std::span<const int32_t> flags, int16_t style) {
  if (style != 1 && style != 2) return;
  const int32_t wanted = style == 1 ? (kPathExternal | kPathOutermost) : kPathExternal;
  std::size_t kept = 0, point = 0;
  for (std::size_t i = 0; i < rs.RingCount; ++i) {
    if ((flags[i] & wanted) == 0) continue;
    const std::size_t from = rs.RingStart[i], to = rs.RingStart[i + 1];
    std::memmove(&rs.Points[point], &rs.Points[from], (to - from) * sizeof(Vec2));
    rs.RingStart[kept] = static_cast<uint32_t>(point);
    point += to - from;
    ++kept;
  }
  rs.RingCount = kept;
  rs.PointCount = point;
  rs.RingStart[kept] = static_cast<uint32_t>(point);
}

void WriteFilledRecord(Conversion& run, const ResolvedAttributes& a, Vec2 p, Vec2 q, Vec2 r,
                       Vec2 s) {
  BeginSegmentRecord(run, a, 0.0);
  RecordBuffer& record = run.record;
  record.ObjectKind = KindFilled;
  record.OutlineMode = 0;
  record.FillMode = 2;
  for (const Vec2 c : {p, q, r, s}) AddPoint(record, c.x, c.y);
  AppendRecord(run);
}

// The triangles are kept: they are written only when they cover the whole
// region.
class KeptTriangles final : public TriangleSink {
 public:
  explicit KeptTriangles(HatchScratch& storage) : storage_(storage) {}
  bool Add(Vec2 p, Vec2 q, Vec2 r) override {
    if (count_ == storage_.Triangles.size()) return false;
    storage_.Triangles[count_++] = {p, q, r};
    return true;
  }
  std::size_t Count() const { return count_; }

 private:
  HatchScratch& storage_;
  std::size_t count_ = 0;
};

double TriangleArea(Vec2 a, Vec2 b, Vec2 c) {
  return std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2.0;
}

// The area of the trapezoids: the region's area by the even-odd rule.
class SlabArea final : public QuadSink {
 public:
  bool Add(Vec2 p, Vec2 q, Vec2 r, Vec2 s) override {
    area += TriangleArea(p, q, r) + TriangleArea(p, r, s);
    return true;
  }
  double area = 0.0;
};

class FilledTrapezoids final : public QuadSink {
 public:
  FilledTrapezoids(Conversion& run, const ResolvedAttributes& a) : run_(run), a_(a) {}
  bool Add(Vec2 p, Vec2 q, Vec2 r, Vec2 s) override {
    WriteFilledRecord(run_, a_, p, q, r, s);
    return true;
  }

 private:
  Conversion& run_;
  const ResolvedAttributes& a_;
};

void WriteBoundaryLines(Conversion& run, const RingSet& rs, const ResolvedAttributes& a) {
  for (std::size_t i = 0; i < rs.RingCount; ++i) {
    const std::size_t from = rs.RingStart[i], to = rs.RingStart[i + 1];
    if (to - from < 2) continue;
    for (std::size_t k = from; k < to; ++k) {
      const Vec2 p = rs.Points[k];
      const Vec2 q = rs.Points[k + 1 < to ? k + 1 : from];
      if (to - from == 2 && k + 1 == to) break;  // a ring of two points is one line
      BeginSegmentRecord(run, a, 0.0);
      WriteMappedLineRecord(run, {p.x, p.y}, {q.x, q.y});
    }
  }
}

}  // namespace

namespace {

void DestroyHatchScratch(HatchScratch* scratch) {
  delete scratch;
}

HatchScratch& HatchStorage(Conversion& run) {
  EntityScratch& s = Scratch(run);
  if (!s.Hatch) s.Hatch = {new HatchScratch, DestroyHatchScratch};
  return *s.Hatch;
}

}  // namespace

void ConvertHatch(Conversion& run) {
  HatchScratch& storage = HatchStorage(run);
  ClearRings(storage.Rings);
  PointBuffer edgePoints(storage.EdgePoints);
  HatchReading h;
  h.rings = &storage.Rings;
  h.ringFlags = storage.RingFlags;
  h.edgePoints = &edgePoints;
  h.spline = &SplineStorage(run);
  h.unit = run.drawing.UnitFactor;
  const double stretch = Stretch(run.transform.CurrentTransform);
  h.tolerance =
      stretch > 0.0 && std::isfinite(stretch) ? kHatchTolerance / stretch : kHatchTolerance;

  EntityAttributes attributes;
  Groups g(kHatchFields);
  g.context = &h;
  const bool drawn = ReadEntityGroups(run, g, attributes);
  FinishPath(run, h);
  if (!drawn) return;
  RingSet& rings = storage.Rings;
  if (rings.Status != GeomStatus::Ok) {
    MarkSkipped(run, SkipReason::OverLimit);
    return;
  }

  ApplyEntityPlane(run, attributes);
  const Transform& t = run.transform.CurrentTransform;
  for (std::size_t i = 0; i < rings.PointCount; ++i) {
    Point p{rings.Points[i].x, rings.Points[i].y};
    TransformPoint(p, p, t);
    rings.Points[i] = {p.x, p.y};
  }
  const ResolvedAttributes a = ResolveModernAttributes(run, attributes);
  if ((g.Int(70) & 1) == 0) {
    WriteBoundaryLines(run, rings, a);
    ++run.report.UnfilledPatterns;
    MarkApproximated(run);
    return;
  }
  KeepFilledRings(rings, storage.RingFlags, g.Int(75));
  KeptTriangles triangles(storage);
  const TriangulateResult result = Triangulate(rings, storage.Workspace, triangles);
  // The triangles must cover what the even-odd rule fills: rings that touch
  // or cross can mislead their nesting.
  SlabArea region;
  const bool measured = IsComplete(FillBySlabs(rings, storage.Slabs, region).Status);
  double covered = 0.0;
  for (std::size_t i = 0; i < triangles.Count(); ++i) {
    const HatchScratch::Triangle& tri = storage.Triangles[i];
    covered += TriangleArea(tri.a, tri.b, tri.c);
  }
  const bool whole = IsComplete(result.Status) &&
                     (!measured || std::fabs(covered - region.area) <= 1e-7 * region.area);
  if (whole) {
    for (std::size_t i = 0; i < triangles.Count(); ++i) {
      const HatchScratch::Triangle& tri = storage.Triangles[i];
      WriteFilledRecord(run, a, tri.a, tri.b, tri.c, tri.c);
    }
  } else {
    // Rings that cross or touch (curves that touch, once flattened): by slabs.
    FilledTrapezoids trapezoids(run, a);
    if (!measured || !IsComplete(FillBySlabs(rings, storage.Slabs, trapezoids).Status)) {
      MarkSkipped(run, SkipReason::OverLimit);
      return;
    }
  }
  if (h.curved) MarkApproximated(run);
}

}  // namespace dz
