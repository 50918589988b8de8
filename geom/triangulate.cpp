// Rings to triangles: even-odd nesting, hole bridges, ear clipping.
#include "geom/triangulate.h"

#include <algorithm>
#include <cmath>

namespace dz {

void ClearRings(RingSet& rings) {
  rings.PointCount = 0;
  rings.RingCount = 0;
  rings.RingOpen = false;
  rings.Status = GeomStatus::Ok;
  rings.RingStart[0] = 0;
}

// While a ring is open it is ring RingCount, starting at RingStart[RingCount];
// otherwise RingStart[RingCount] is PointCount.
bool BeginRing(RingSet& rings) {
  if (rings.RingOpen) EndRing(rings);
  if (rings.RingCount == kMaxRings) {
    if (rings.Status == GeomStatus::Ok) rings.Status = GeomStatus::TooManyRings;
    return false;
  }
  rings.RingOpen = true;
  return true;
}

bool AddRingPoint(RingSet& rings, Vec2 p) {
  if (!rings.RingOpen && !BeginRing(rings)) return false;
  if (rings.PointCount > rings.RingStart[rings.RingCount]) {
    const Vec2& last = rings.Points[rings.PointCount - 1];
    if (last.x == p.x && last.y == p.y) return true;
  }
  if (rings.PointCount == kMaxRingVertices) {
    if (rings.Status == GeomStatus::Ok) rings.Status = GeomStatus::TooManyRingVertices;
    return false;
  }
  rings.Points[rings.PointCount++] = p;
  return true;
}

void EndRing(RingSet& rings) {
  if (!rings.RingOpen) return;
  rings.RingOpen = false;
  const std::size_t start = rings.RingStart[rings.RingCount];
  if (rings.PointCount == start) return;  // an empty ring is no ring
  const Vec2 first = rings.Points[start];
  while (rings.PointCount > start + 1 && rings.Points[rings.PointCount - 1].x == first.x &&
         rings.Points[rings.PointCount - 1].y == first.y)
    --rings.PointCount;
  ++rings.RingCount;
  rings.RingStart[rings.RingCount] = static_cast<std::uint32_t>(rings.PointCount);
}

namespace {

using Node = TriangulateWorkspace::Node;

// (b − a) × (c − a): positive when a, b, c turn left (counter-clockwise).
double Cross(double ax, double ay, double bx, double by, double cx, double cy) {
  return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

double Cross(const Node& a, const Node& b, const Node& c) {
  return Cross(a.x, a.y, b.x, b.y, c.x, c.y);
}

bool Same(const Node& a, const Node& b) {
  return a.x == b.x && a.y == b.y;
}

int Sign(double v) {
  return (v > 0.0) - (v < 0.0);
}

// q on the segment p–r, given that the three are collinear.
bool OnSegment(const Node& p, const Node& q, const Node& r) {
  return q.x <= std::max(p.x, r.x) && q.x >= std::min(p.x, r.x) && q.y <= std::max(p.y, r.y) &&
         q.y >= std::min(p.y, r.y);
}

// Whether segments p1–q1 and p2–q2 meet (touching included).
bool Intersects(const Node& p1, const Node& q1, const Node& p2, const Node& q2) {
  const int o1 = Sign(Cross(p1, q1, p2));
  const int o2 = Sign(Cross(p1, q1, q2));
  const int o3 = Sign(Cross(p2, q2, p1));
  const int o4 = Sign(Cross(p2, q2, q1));
  if (o1 != o2 && o3 != o4) return true;
  if (o1 == 0 && OnSegment(p1, p2, q1)) return true;
  if (o2 == 0 && OnSegment(p1, q2, q1)) return true;
  if (o3 == 0 && OnSegment(p2, p1, q2)) return true;
  if (o4 == 0 && OnSegment(p2, q1, q2)) return true;
  return false;
}

// p in or on the counter-clockwise triangle a, b, c.
bool InTriangle(double ax, double ay, double bx, double by, double cx, double cy, double px,
                double py) {
  return Cross(ax, ay, bx, by, px, py) >= 0.0 && Cross(bx, by, cx, cy, px, py) >= 0.0 &&
         Cross(cx, cy, ax, ay, px, py) >= 0.0;
}

class Cutter {
 public:
  Cutter(const RingSet& rings, TriangulateWorkspace& ws, TriangleSink& sink)
      : rings_(rings), ws_(ws), sink_(sink) {}

  TriangulateResult Run();

 private:
  Node& N(std::int32_t i) { return ws_.Nodes[static_cast<std::size_t>(i)]; }
  std::int32_t Next(std::int32_t i) { return N(i).next; }
  std::int32_t Prev(std::int32_t i) { return N(i).prev; }
  double Cross3(std::int32_t a, std::int32_t b, std::int32_t c) { return Cross(N(a), N(b), N(c)); }

  // Counts elementary steps; false once the call's budget is spent.
  bool Spend(std::uint64_t steps) {
    work_ += steps;
    if (work_ <= ws_.WorkLimit) return true;
    incomplete_ = true;
    return false;
  }
  bool Stopped() const { return incomplete_ || sinkFull_; }

  // The rings being cut: as stored, or as rebuilt without shared edges.
  // Point k of the ring arrays is Pt(k).
  std::size_t RingBegin(std::size_t r) const { return starts_[r]; }
  std::size_t RingEnd(std::size_t r) const { return starts_[r + 1]; }
  Vec2 Pt(std::size_t k) const {
    return rebuilt_ ? rings_.Points[static_cast<std::size_t>(ws_.RebuiltPoints[k])]
                    : rings_.Points[k];
  }
  bool CancelSharedEdges();
  void AddSplit(std::int32_t edge, std::int32_t point, double t);
  bool TraceRings(std::size_t pieceCount);
  void MeasureRings(bool countSkipped);
  std::int32_t FindTouch(std::int32_t hole, std::int32_t outer, std::int32_t& holeNode);
  bool RingContains(std::size_t outer, std::size_t inner);
  bool Nest();

  // Polygons of nodes.
  std::int32_t NewNode(std::int32_t source, double x, double y, std::int32_t after);
  void RemoveNode(std::int32_t p);
  std::int32_t BuildList(std::size_t ring, bool counterClockwise);
  std::int32_t FilterPoints(std::int32_t start, std::int32_t end);
  std::int32_t Leftmost(std::int32_t start);
  std::int32_t EliminateHole(std::int32_t hole, std::int32_t outer);
  std::int32_t FindHoleBridge(std::int32_t hole, std::int32_t outer);
  std::int32_t SplitPolygon(std::int32_t a, std::int32_t b);
  bool LocallyInside(std::int32_t a, std::int32_t b);
  bool MiddleInside(std::int32_t a, std::int32_t b);
  bool IntersectsPolygon(std::int32_t a, std::int32_t b);
  bool IsValidDiagonal(std::int32_t a, std::int32_t b);
  bool SectorContainsSector(std::int32_t m, std::int32_t p);

  // Clipping.
  void RebuildReflex(std::int32_t start);
  void RebuildPinch(std::int32_t start);
  std::int32_t Tidy(std::int32_t p);
  void UpdateReflex(std::int32_t p);
  void UnlinkReflex(std::int32_t p);
  bool IsEar(std::int32_t ear);
  bool Emit(std::int32_t a, std::int32_t b, std::int32_t c);
  std::int32_t CureLocalIntersections(std::int32_t start);
  void SplitAndQueue(std::int32_t start);
  bool Queue(std::int32_t start, std::uint8_t pass);
  void Clip();
  void CheckLeftover(std::int32_t start);

  const RingSet& rings_;
  TriangulateWorkspace& ws_;
  TriangleSink& sink_;
  const std::uint32_t* starts_ = nullptr;
  bool rebuilt_ = false;
  std::size_t splitCount_ = 0;
  bool splitsFull_ = false;
  std::size_t ringCount_ = 0;
  std::size_t nodeCount_ = 0;
  std::size_t taskCount_ = 0;
  std::int32_t reflexHead_ = -1;
  std::size_t pinchCount_ = 0;
  std::uint64_t work_ = 0;
  double areaEpsilon_ = 0.0;  // leftovers smaller than this are rounding
  bool incomplete_ = false;
  bool sinkFull_ = false;
  TriangulateResult result_;
};

// Stretches of edge that two rings share (a hole along its outer ring,
// holes side by side), or that one ring runs along twice, bound nothing by
// the even-odd rule: such pairs cancel. When there are any, every edge is
// cut at the ends of the stretches it shares, pieces that lie on each other
// cancel in pairs, and the rings are traced anew from the pieces left.
// Returns true when it rebuilt the rings (into RebuiltPoints and
// RebuiltStarts); false when nothing is shared, or when the rebuilt rings
// would not fit their limits (the rings are then cut as they are).
bool Cutter::CancelSharedEdges() {
  std::size_t edgeCount = 0;
  for (std::size_t r = 0; r < ringCount_; ++r) {
    if (ws_.Rings[r].depth < 0) continue;
    const std::size_t begin = RingBegin(r), end = RingEnd(r);
    for (std::size_t k = begin; k < end; ++k) {
      const std::size_t next = k + 1 < end ? k + 1 : begin;
      const Vec2 a = Pt(k), b = Pt(next);
      if (a.x == b.x && a.y == b.y) continue;
      ws_.Edges[edgeCount++] = {static_cast<std::int32_t>(k), static_cast<std::int32_t>(next)};
    }
  }
  const auto minX = [this](const TriangulateWorkspace::Edge& e) {
    return std::min(Pt(static_cast<std::size_t>(e.from)).x, Pt(static_cast<std::size_t>(e.to)).x);
  };
  const auto maxX = [this](const TriangulateWorkspace::Edge& e) {
    return std::max(Pt(static_cast<std::size_t>(e.from)).x, Pt(static_cast<std::size_t>(e.to)).x);
  };
  std::int32_t* order = ws_.EdgeOrder.data();
  for (std::size_t i = 0; i < edgeCount; ++i) order[i] = static_cast<std::int32_t>(i);
  std::sort(order, order + edgeCount, [&](std::int32_t a, std::int32_t b) {
    return minX(ws_.Edges[static_cast<std::size_t>(a)]) <
           minX(ws_.Edges[static_cast<std::size_t>(b)]);
  });
  // Along the edge a–b, the parameter of p (a point on its line).
  const auto param = [](Vec2 a, Vec2 b, Vec2 p) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    return ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
  };
  splitCount_ = 0;
  splitsFull_ = false;
  bool shared = false;
  for (std::size_t oi = 0; oi < edgeCount; ++oi) {
    const std::int32_t ie = order[oi];
    const TriangulateWorkspace::Edge& e = ws_.Edges[static_cast<std::size_t>(ie)];
    const Vec2 a = Pt(static_cast<std::size_t>(e.from)), b = Pt(static_cast<std::size_t>(e.to));
    const double right = maxX(e);
    for (std::size_t oj = oi + 1; oj < edgeCount; ++oj) {
      const std::int32_t jf = order[oj];
      const TriangulateWorkspace::Edge& f = ws_.Edges[static_cast<std::size_t>(jf)];
      if (minX(f) > right) break;
      if (!Spend(1)) return false;
      const Vec2 c = Pt(static_cast<std::size_t>(f.from)), d = Pt(static_cast<std::size_t>(f.to));
      if (std::max(c.y, d.y) < std::min(a.y, b.y) || std::min(c.y, d.y) > std::max(a.y, b.y))
        continue;
      if (Cross(a.x, a.y, b.x, b.y, c.x, c.y) != 0.0 || Cross(a.x, a.y, b.x, b.y, d.x, d.y) != 0.0)
        continue;
      const double tc = param(a, b, c), td = param(a, b, d);
      if (!(std::max(std::min(tc, td), 0.0) < std::min(std::max(tc, td), 1.0))) continue;
      shared = true;
      if (tc > 0.0 && tc < 1.0) AddSplit(ie, f.from, tc);
      if (td > 0.0 && td < 1.0) AddSplit(ie, f.to, td);
      const double ta = param(c, d, a), tb = param(c, d, b);
      if (ta > 0.0 && ta < 1.0) AddSplit(jf, e.from, ta);
      if (tb > 0.0 && tb < 1.0) AddSplit(jf, e.to, tb);
    }
  }
  if (!shared || splitsFull_) return false;

  // The pieces of every edge, in order along it.
  TriangulateWorkspace::Split* splits = ws_.Splits.data();
  std::sort(splits, splits + splitCount_,
            [](const TriangulateWorkspace::Split& x, const TriangulateWorkspace::Split& y) {
              return x.edge < y.edge || (x.edge == y.edge && x.t < y.t);
            });
  const auto same = [this](std::int32_t i, std::int32_t j) {
    const Vec2 p = Pt(static_cast<std::size_t>(i)), q = Pt(static_cast<std::size_t>(j));
    return p.x == q.x && p.y == q.y;
  };
  const auto less = [this](std::int32_t i, std::int32_t j) {
    const Vec2 p = Pt(static_cast<std::size_t>(i)), q = Pt(static_cast<std::size_t>(j));
    return p.x < q.x || (p.x == q.x && p.y < q.y);
  };
  std::size_t pieceCount = 0;
  std::size_t si = 0;
  const auto addPiece = [&](std::int32_t from, std::int32_t to) {
    if (same(from, to)) return;
    ws_.Pieces[pieceCount++] = less(from, to) ? TriangulateWorkspace::Edge{from, to}
                                              : TriangulateWorkspace::Edge{to, from};
  };
  for (std::size_t ei = 0; ei < edgeCount; ++ei) {
    std::int32_t from = ws_.Edges[ei].from;
    for (; si < splitCount_ && splits[si].edge == static_cast<std::int32_t>(ei); ++si) {
      addPiece(from, splits[si].point);
      from = splits[si].point;
    }
    addPiece(from, ws_.Edges[ei].to);
  }

  // Pieces on each other cancel in pairs: of a run of equal ones, one is
  // kept when the run is odd.
  std::int32_t* pieceOrder = ws_.PieceOrder.data();
  for (std::size_t i = 0; i < pieceCount; ++i) pieceOrder[i] = static_cast<std::int32_t>(i);
  const auto pieceLess = [&](std::int32_t x, std::int32_t y) {
    const TriangulateWorkspace::Edge& p = ws_.Pieces[static_cast<std::size_t>(x)];
    const TriangulateWorkspace::Edge& q = ws_.Pieces[static_cast<std::size_t>(y)];
    if (less(p.from, q.from)) return true;
    if (less(q.from, p.from)) return false;
    return less(p.to, q.to);
  };
  std::sort(pieceOrder, pieceOrder + pieceCount, pieceLess);
  for (std::size_t i = 0; i < pieceCount; ++i) ws_.Used[i] = false;  // here: kept
  for (std::size_t i = 0; i < pieceCount;) {
    std::size_t j = i + 1;
    while (j < pieceCount && !pieceLess(pieceOrder[i], pieceOrder[j])) ++j;
    if ((j - i) % 2 == 1) ws_.Used[static_cast<std::size_t>(pieceOrder[i])] = true;
    i = j;
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < pieceCount; ++i)
    if (ws_.Used[i]) ws_.Pieces[kept++] = ws_.Pieces[i];
  if (!Spend(pieceCount)) return false;
  return TraceRings(kept);
}

void Cutter::AddSplit(std::int32_t edge, std::int32_t point, double t) {
  if (splitCount_ == ws_.Splits.size()) {
    splitsFull_ = true;
    return;
  }
  ws_.Splits[splitCount_++] = {edge, point, t};
}

// Joins the pieces into rings: from a piece not yet used, on along pieces
// that meet at their ends, at a point where several meet taking the one that
// turns furthest right, until the ring is back at its start.
bool Cutter::TraceRings(std::size_t pieceCount) {
  // The ends of the pieces grouped by place: End[k] is 2·piece + end,
  // sorted, and Group[g] is where place g's ends begin in it.
  const auto endPoint = [this](std::int32_t end) {
    const TriangulateWorkspace::Edge& p = ws_.Pieces[static_cast<std::size_t>(end / 2)];
    return Pt(static_cast<std::size_t>(end % 2 == 0 ? p.from : p.to));
  };
  std::int32_t* ends = ws_.Ends.data();
  const std::size_t endCount = 2 * pieceCount;
  for (std::size_t i = 0; i < endCount; ++i) ends[i] = static_cast<std::int32_t>(i);
  std::sort(ends, ends + endCount, [&](std::int32_t x, std::int32_t y) {
    const Vec2 p = endPoint(x), q = endPoint(y);
    return p.x < q.x || (p.x == q.x && p.y < q.y);
  });
  std::size_t groupCount = 0;
  for (std::size_t i = 0; i < endCount; ++i) {
    if (i == 0 || endPoint(ends[i]).x != endPoint(ends[i - 1]).x ||
        endPoint(ends[i]).y != endPoint(ends[i - 1]).y)
      ws_.Groups[groupCount++] = static_cast<std::int32_t>(i);
    ws_.PlaceOf[static_cast<std::size_t>(ends[i])] = static_cast<std::int32_t>(groupCount - 1);
  }
  ws_.Groups[groupCount] = static_cast<std::int32_t>(endCount);
  for (std::size_t k = 0; k < pieceCount; ++k) ws_.Used[k] = false;

  std::size_t ringCount = 0, pointCount = 0;
  for (std::size_t k0 = 0; k0 < pieceCount; ++k0) {
    if (ws_.Used[k0]) continue;
    if (ringCount == kMaxRings) return false;
    ws_.RebuiltStarts[ringCount] = static_cast<std::uint32_t>(pointCount);
    ws_.Used[k0] = true;
    const std::int32_t startEnd = static_cast<std::int32_t>(2 * k0);
    const std::int32_t startPlace = ws_.PlaceOf[static_cast<std::size_t>(startEnd)];
    ws_.RebuiltPoints[pointCount++] = ws_.Pieces[k0].from;
    std::int32_t prevEnd = startEnd, curEnd = startEnd + 1;
    for (;;) {
      if (!Spend(1)) return false;
      const std::int32_t place = ws_.PlaceOf[static_cast<std::size_t>(curEnd)];
      if (place == startPlace) break;
      const TriangulateWorkspace::Edge& cur = ws_.Pieces[static_cast<std::size_t>(curEnd / 2)];
      if (pointCount == ws_.RebuiltPoints.size()) return false;
      ws_.RebuiltPoints[pointCount++] = curEnd % 2 == 0 ? cur.from : cur.to;
      const Vec2 from = endPoint(prevEnd), at = endPoint(curEnd);
      const double inX = at.x - from.x, inY = at.y - from.y;
      std::int32_t best = -1;
      double bestTurn = 0.0;
      for (std::int32_t g = ws_.Groups[static_cast<std::size_t>(place)];
           g < ws_.Groups[static_cast<std::size_t>(place) + 1]; ++g) {
        const std::int32_t end = ends[g];
        if (ws_.Used[static_cast<std::size_t>(end / 2)]) continue;
        const Vec2 to = endPoint(end ^ 1);
        const double outX = to.x - at.x, outY = to.y - at.y;
        const double turn = std::atan2(inX * outY - inY * outX, inX * outX + inY * outY);
        if (best < 0 || turn < bestTurn) {
          best = end;
          bestTurn = turn;
        }
      }
      if (best < 0) break;  // an end without a partner: close the ring here
      ws_.Used[static_cast<std::size_t>(best / 2)] = true;
      prevEnd = best;
      curEnd = best ^ 1;
    }
    ++ringCount;
  }
  ws_.RebuiltStarts[ringCount] = static_cast<std::uint32_t>(pointCount);
  ringCount_ = ringCount;
  return true;
}

void Cutter::MeasureRings(bool countSkipped) {
  for (std::size_t r = 0; r < ringCount_; ++r) {
    TriangulateWorkspace::RingInfo& info = ws_.Rings[r];
    const std::size_t begin = RingBegin(r), end = RingEnd(r);
    const Vec2 o = Pt(begin);
    info.minX = info.maxX = o.x;
    info.minY = info.maxY = o.y;
    double twice = 0.0;
    for (std::size_t i = begin; i < end; ++i) {
      const Vec2 p = Pt(i);
      const Vec2 q = Pt(i + 1 < end ? i + 1 : begin);
      twice += (p.x - o.x) * (q.y - o.y) - (q.x - o.x) * (p.y - o.y);
      info.minX = std::min(info.minX, p.x);
      info.maxX = std::max(info.maxX, p.x);
      info.minY = std::min(info.minY, p.y);
      info.maxY = std::max(info.maxY, p.y);
    }
    info.area = twice * 0.5;
    const double w = info.maxX - info.minX, h = info.maxY - info.minY;
    const double diagonal2 = w * w + h * h;
    info.outer = -1;
    if (end - begin < 3 || !(std::fabs(info.area) > 1e-12 * diagonal2)) {
      info.depth = -1;
      if (countSkipped) ++result_.SkippedRings;
    } else {
      info.depth = 0;
      areaEpsilon_ = std::max(areaEpsilon_, 1e-12 * diagonal2);
    }
  }
}

// Whether ring `inner` lies inside ring `outer`, judged by the first of its
// vertices (then edge midpoints) that is not on outer's boundary.
bool Cutter::RingContains(std::size_t outer, std::size_t inner) {
  const TriangulateWorkspace::RingInfo& o = ws_.Rings[outer];
  const TriangulateWorkspace::RingInfo& i = ws_.Rings[inner];
  if (i.minX < o.minX || i.maxX > o.maxX || i.minY < o.minY || i.maxY > o.maxY) return false;
  const std::size_t ob = RingBegin(outer), oe = RingEnd(outer);
  const std::size_t ib = RingBegin(inner), ie = RingEnd(inner);
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t k = ib; k < ie; ++k) {
      if (!Spend(oe - ob)) return false;
      Vec2 p = Pt(k);
      if (pass == 1) {
        const Vec2 q = Pt(k + 1 < ie ? k + 1 : ib);
        p = {(p.x + q.x) * 0.5, (p.y + q.y) * 0.5};
      }
      bool inside = false, onBoundary = false;
      for (std::size_t j = ob; j < oe; ++j) {
        const Vec2 a = Pt(j);
        const Vec2 b = Pt(j + 1 < oe ? j + 1 : ob);
        if (Cross(a.x, a.y, b.x, b.y, p.x, p.y) == 0.0 && p.x >= std::min(a.x, b.x) &&
            p.x <= std::max(a.x, b.x) && p.y >= std::min(a.y, b.y) && p.y <= std::max(a.y, b.y)) {
          onBoundary = true;
          break;
        }
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
          inside = !inside;
      }
      if (!onBoundary) return inside;
    }
  }
  return false;  // the same ring twice: neither holds the other
}

// Depth of every ring (how many rings contain it) and, for the odd ones,
// the ring they are a hole of: the container one level up.
bool Cutter::Nest() {
  for (std::size_t i = 0; i < ringCount_; ++i) {
    if (ws_.Rings[i].depth < 0) continue;
    std::int32_t depth = 0;
    for (std::size_t j = 0; j < ringCount_; ++j) {
      if (j == i || ws_.Rings[j].depth < 0) continue;
      if (RingContains(j, i)) ++depth;
      if (Stopped()) return false;
    }
    ws_.Rings[i].outer = depth;  // kept here until every depth is known
  }
  for (std::size_t i = 0; i < ringCount_; ++i)
    if (ws_.Rings[i].depth >= 0) ws_.Rings[i].depth = ws_.Rings[i].outer;
  for (std::size_t i = 0; i < ringCount_; ++i) {
    TriangulateWorkspace::RingInfo& info = ws_.Rings[i];
    info.outer = -1;
    if (info.depth < 0 || info.depth % 2 == 0) continue;
    for (std::size_t j = 0; j < ringCount_ && info.outer < 0; ++j) {
      if (j != i && ws_.Rings[j].depth == info.depth - 1 && RingContains(j, i))
        info.outer = static_cast<std::int32_t>(j);
      if (Stopped()) return false;
    }
  }
  return true;
}

std::int32_t Cutter::NewNode(std::int32_t source, double x, double y, std::int32_t after) {
  if (nodeCount_ == kMaxTriangulateNodes) {
    incomplete_ = true;
    return -1;
  }
  const auto i = static_cast<std::int32_t>(nodeCount_++);
  Node& n = N(i);
  n = Node{};
  n.x = x;
  n.y = y;
  n.source = source;
  if (after < 0) {
    n.prev = n.next = i;
  } else {
    n.next = Next(after);
    n.prev = after;
    N(Next(after)).prev = i;
    N(after).next = i;
  }
  return i;
}

void Cutter::RemoveNode(std::int32_t p) {
  N(Next(p)).prev = Prev(p);
  N(Prev(p)).next = Next(p);
  UnlinkReflex(p);
  N(p).removed = true;
}

// The ring's points as a circular list in the wanted orientation; the last
// node made, or -1. Points within 1e-12 of the ring's size of the point
// before them are left out.
std::int32_t Cutter::BuildList(std::size_t ring, bool counterClockwise) {
  const std::size_t begin = RingBegin(ring), end = RingEnd(ring);
  const TriangulateWorkspace::RingInfo& info = ws_.Rings[ring];
  const bool forward = (info.area > 0.0) == counterClockwise;
  // Points closer together than rounding (the two ends of a flattened full
  // circle, say) count as one, as equal points do.
  const double w = info.maxX - info.minX, h = info.maxY - info.minY;
  const double merge2 = 1e-24 * (w * w + h * h);
  const auto near = [&](std::int32_t a, double x, double y) {
    const double dx = N(a).x - x, dy = N(a).y - y;
    return dx * dx + dy * dy <= merge2;
  };
  std::int32_t first = -1, last = -1;
  for (std::size_t k = 0; k < end - begin; ++k) {
    const std::size_t i = forward ? begin + k : end - 1 - k;
    const Vec2 p = Pt(i);
    if (last >= 0 && near(last, p.x, p.y)) continue;
    last = NewNode(static_cast<std::int32_t>(i), p.x, p.y, last);
    if (last < 0) return -1;
    if (first < 0) first = last;
  }
  if (last != first && near(first, N(last).x, N(last).y)) {
    const std::int32_t before = Prev(last);
    RemoveNode(last);
    last = before;
  }
  return last;
}

// Removes nodes equal to their successor and collinear ones (spikes
// included), from start round to end; returns a node still in the list.
std::int32_t Cutter::FilterPoints(std::int32_t start, std::int32_t end) {
  if (start < 0) return start;
  if (end < 0) end = start;
  std::int32_t p = start;
  bool again;
  do {
    again = false;
    if (Same(N(p), N(Next(p))) || Cross3(Prev(p), p, Next(p)) == 0.0) {
      RemoveNode(p);
      p = end = Prev(p);
      if (p == Next(p)) break;
      again = true;
    } else {
      p = Next(p);
    }
  } while (again || p != end);
  return end;
}

std::int32_t Cutter::Leftmost(std::int32_t start) {
  std::int32_t p = start, left = start;
  do {
    if (N(p).x < N(left).x || (N(p).x == N(left).x && N(p).y < N(left).y)) left = p;
    p = Next(p);
  } while (p != start);
  return left;
}

// Joins the hole to the outer boundary: where it touches the boundary,
// there; otherwise by a bridge from its leftmost vertex.
std::int32_t Cutter::EliminateHole(std::int32_t hole, std::int32_t outer) {
  std::int32_t holeNode = hole;
  std::int32_t bridge = FindTouch(hole, outer, holeNode);
  if (bridge < 0 && !Stopped()) bridge = FindHoleBridge(hole, outer);
  if (bridge < 0) return outer;
  const std::int32_t reverse = SplitPolygon(bridge, holeNode);
  if (reverse < 0) return outer;
  FilterPoints(reverse, Next(reverse));
  return FilterPoints(bridge, Next(bridge));
}

// A place where the hole touches the outer boundary: a vertex of both, or a
// vertex of one on an edge of the other (a node is put in there), such that
// the hole's edges at that point start inside the boundary. Returns the
// outer node and sets holeNode, or returns -1. A bridge of zero length
// there keeps the polygon from cutting across the touching point.
std::int32_t Cutter::FindTouch(std::int32_t hole, std::int32_t outer, std::int32_t& holeNode) {
  double x0 = N(hole).x, x1 = x0, y0 = N(hole).y, y1 = y0;
  std::int32_t h = hole;
  do {
    x0 = std::min(x0, N(h).x), x1 = std::max(x1, N(h).x);
    y0 = std::min(y0, N(h).y), y1 = std::max(y1, N(h).y);
    h = Next(h);
  } while (h != hole);
  const auto onEdge = [this](std::int32_t p, std::int32_t a) {
    const Node& q = N(p);
    const Node& s = N(a);
    const Node& t = N(s.next);
    return Cross(s, t, q) == 0.0 && !Same(q, s) && !Same(q, t) && q.x >= std::min(s.x, t.x) &&
           q.x <= std::max(s.x, t.x) && q.y >= std::min(s.y, t.y) && q.y <= std::max(s.y, t.y);
  };
  const auto fits = [this](std::int32_t o, std::int32_t hn) {
    return LocallyInside(o, Next(hn)) && LocallyInside(o, Prev(hn));
  };
  std::int32_t o = outer;
  do {
    const Node& n = N(o);
    const Node& m = N(n.next);
    const bool near = std::max(n.x, m.x) >= x0 && std::min(n.x, m.x) <= x1 &&
                      std::max(n.y, m.y) >= y0 && std::min(n.y, m.y) <= y1;
    if (near) {
      h = hole;
      do {
        if (!Spend(1)) return -1;
        if (Same(N(h), n) && fits(o, h)) {
          holeNode = h;
          return o;
        }
        if (onEdge(h, o)) {  // the hole's vertex on the outer edge
          const std::int32_t added = NewNode(N(o).source, N(h).x, N(h).y, o);
          if (added < 0) return -1;
          if (fits(added, h)) {
            holeNode = h;
            return added;
          }
          RemoveNode(added);
        }
        if (onEdge(o, h)) {  // the outer vertex on the hole's edge
          const std::int32_t added = NewNode(N(h).source, N(o).x, N(o).y, h);
          if (added < 0) return -1;
          if (fits(o, added)) {
            holeNode = added;
            return o;
          }
          RemoveNode(added);
        }
        h = Next(h);
      } while (h != hole);
    }
    o = Next(o);
  } while (o != outer);
  return -1;
}

// The outer vertex that the hole's leftmost vertex h sees to its left: the
// nearer end of the nearest edge that a ray to −x meets, unless a reflex
// vertex inside the triangle so formed is closer in angle to the ray.
std::int32_t Cutter::FindHoleBridge(std::int32_t hole, std::int32_t outer) {
  const double hx = N(hole).x, hy = N(hole).y;
  double qx = -INFINITY;
  std::int32_t m = -1;
  std::int32_t p = outer;
  do {
    const Node& a = N(p);
    const Node& b = N(a.next);
    if (hy <= a.y && hy >= b.y && b.y != a.y) {
      const double x = a.x + (hy - a.y) * (b.x - a.x) / (b.y - a.y);
      if (x <= hx && x > qx) {
        qx = x;
        m = a.x < b.x ? p : a.next;
        if (x == hx) return m;  // the hole touches this edge
      }
    }
    p = a.next;
    if (!Spend(1)) return -1;
  } while (p != outer);
  if (m < 0) return -1;

  const std::int32_t stop = m;
  const double mx = N(m).x, my = N(m).y;
  double tanMin = INFINITY;
  p = m;
  do {
    const Node& n = N(p);
    if (hx >= n.x && n.x >= mx && hx != n.x &&
        InTriangle(hy < my ? hx : qx, hy, mx, my, hy < my ? qx : hx, hy, n.x, n.y)) {
      const double tan = std::fabs(hy - n.y) / (hx - n.x);
      if (LocallyInside(p, hole) &&
          (tan < tanMin ||
           (tan == tanMin && (n.x > N(m).x || (n.x == N(m).x && SectorContainsSector(m, p)))))) {
        m = p;
        tanMin = tan;
      }
    }
    p = n.next;
    if (!Spend(1)) return -1;
  } while (p != stop);
  return m;
}

bool Cutter::SectorContainsSector(std::int32_t m, std::int32_t p) {
  return Cross3(Prev(m), m, Prev(p)) > 0.0 && Cross3(Next(p), m, Next(m)) > 0.0;
}

// Links a to b by a diagonal, duplicating both: a → b → ... and b' → a' → ...
// become two lists (or, for a hole, one). Returns b', or -1 when out of nodes.
std::int32_t Cutter::SplitPolygon(std::int32_t a, std::int32_t b) {
  if (nodeCount_ + 2 > kMaxTriangulateNodes) {
    incomplete_ = true;
    return -1;
  }
  const std::int32_t a2 = NewNode(N(a).source, N(a).x, N(a).y, -1);
  const std::int32_t b2 = NewNode(N(b).source, N(b).x, N(b).y, -1);
  const std::int32_t an = Next(a), bp = Prev(b);
  N(a).next = b;
  N(b).prev = a;
  N(a2).next = an;
  N(an).prev = a2;
  N(b2).next = a2;
  N(a2).prev = b2;
  N(bp).next = b2;
  N(b2).prev = bp;
  return b2;
}

// Whether the diagonal from a towards b starts inside the polygon at a.
bool Cutter::LocallyInside(std::int32_t a, std::int32_t b) {
  if (Cross3(Prev(a), a, Next(a)) > 0.0)
    return Cross3(a, b, Next(a)) <= 0.0 && Cross3(a, Prev(a), b) <= 0.0;
  return Cross3(a, b, Prev(a)) > 0.0 || Cross3(a, Next(a), b) > 0.0;
}

bool Cutter::MiddleInside(std::int32_t a, std::int32_t b) {
  const double px = (N(a).x + N(b).x) * 0.5, py = (N(a).y + N(b).y) * 0.5;
  bool inside = false;
  std::int32_t p = a;
  do {
    const Node& s = N(p);
    const Node& t = N(s.next);
    if ((s.y > py) != (t.y > py) && t.y != s.y && px < (t.x - s.x) * (py - s.y) / (t.y - s.y) + s.x)
      inside = !inside;
    p = s.next;
  } while (p != a);
  return inside;
}

bool Cutter::IntersectsPolygon(std::int32_t a, std::int32_t b) {
  const std::int32_t sa = N(a).source, sb = N(b).source;
  std::int32_t p = a;
  do {
    const std::int32_t q = Next(p);
    if (N(p).source != sa && N(q).source != sa && N(p).source != sb && N(q).source != sb &&
        Intersects(N(p), N(q), N(a), N(b)))
      return true;
    p = q;
  } while (p != a);
  return false;
}

bool Cutter::IsValidDiagonal(std::int32_t a, std::int32_t b) {
  if (N(Next(a)).source == N(b).source || N(Prev(a)).source == N(b).source) return false;
  if (IntersectsPolygon(a, b)) return false;
  if (LocallyInside(a, b) && LocallyInside(b, a) && MiddleInside(a, b) &&
      (Cross3(Prev(a), a, Prev(b)) != 0.0 || Cross3(a, Prev(b), b) != 0.0))
    return true;
  // A zero-length diagonal between two reflex copies of one point.
  return Same(N(a), N(b)) && Cross3(Prev(a), a, Next(a)) < 0.0 && Cross3(Prev(b), b, Next(b)) < 0.0;
}

void Cutter::UnlinkReflex(std::int32_t p) {
  Node& n = N(p);
  if (!n.reflex) return;
  if (n.reflexPrev >= 0)
    N(n.reflexPrev).reflexNext = n.reflexNext;
  else
    reflexHead_ = n.reflexNext;
  if (n.reflexNext >= 0) N(n.reflexNext).reflexPrev = n.reflexPrev;
  n.reflex = false;
  n.reflexPrev = n.reflexNext = -1;
}

void Cutter::UpdateReflex(std::int32_t p) {
  const bool reflex = Cross3(Prev(p), p, Next(p)) <= 0.0;
  Node& n = N(p);
  if (reflex == n.reflex) return;
  if (!reflex) {
    UnlinkReflex(p);
    return;
  }
  n.reflex = true;
  n.reflexPrev = -1;
  n.reflexNext = reflexHead_;
  if (reflexHead_ >= 0) N(reflexHead_).reflexPrev = p;
  reflexHead_ = p;
}

// Removes p or its successor while one of them equals the node after it or
// lies on the line through its neighbours; each removal joins two nodes,
// and both are looked at again. Returns a node still in the list.
std::int32_t Cutter::Tidy(std::int32_t p) {
  const auto degenerate = [this](std::int32_t q) {
    return Same(N(q), N(Next(q))) || Cross3(Prev(q), q, Next(q)) == 0.0;
  };
  while (Prev(p) != Next(p)) {
    std::int32_t q = p;
    if (!degenerate(q)) q = Next(p);
    if (!degenerate(q)) break;
    p = Prev(q);
    RemoveNode(q);
    UpdateReflex(p);
    UpdateReflex(Next(p));
  }
  return p;
}

// The reflex and collinear vertices of the polygon through start: the only
// ones that can lie in an ear's triangle.
void Cutter::RebuildReflex(std::int32_t start) {
  reflexHead_ = -1;
  std::int32_t p = start;
  do {
    Node& n = N(p);
    n.reflex = false;
    n.reflexPrev = n.reflexNext = -1;
    UpdateReflex(p);
    p = n.next;
  } while (p != start);
}

bool Cutter::IsEar(std::int32_t ear) {
  const std::int32_t ia = Prev(ear), ic = Next(ear);
  const Node& a = N(ia);
  const Node& b = N(ear);
  const Node& c = N(ic);
  if (Cross(a, b, c) <= 0.0) return false;
  const double x0 = std::min({a.x, b.x, c.x}), x1 = std::max({a.x, b.x, c.x});
  const double y0 = std::min({a.y, b.y, c.y}), y1 = std::max({a.y, b.y, c.y});
  for (std::int32_t q = reflexHead_; q >= 0; q = N(q).reflexNext) {
    if (!Spend(1)) return false;
    const Node& p = N(q);
    if (q == ia || q == ear || q == ic || Same(p, a) || Same(p, b) || Same(p, c)) continue;
    if (p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1 &&
        InTriangle(a.x, a.y, b.x, b.y, c.x, c.y, p.x, p.y))
      return false;
  }
  // Another visit of one of the corners' places (a touching point) must not
  // have an edge that runs into the triangle from there.
  const Node* corners[] = {&a, &b, &c};
  for (std::size_t k = 0; k < pinchCount_; ++k) {
    if (!Spend(1)) return false;
    const std::int32_t q = ws_.Pinch[k];
    const Node& p = N(q);
    if (p.removed || q == ia || q == ear || q == ic) continue;
    for (int i = 0; i < 3; ++i) {
      const Node& x = *corners[i];
      if (!Same(p, x)) continue;
      const Node& y = *corners[(i + 1) % 3];
      const Node& z = *corners[(i + 2) % 3];
      for (const std::int32_t w : {p.next, p.prev}) {
        const double dx = N(w).x - x.x, dy = N(w).y - x.y;
        if ((y.x - x.x) * dy - (y.y - x.y) * dx > 0.0 && dx * (z.y - x.y) - dy * (z.x - x.x) > 0.0)
          return false;
      }
    }
  }
  return true;
}

// The nodes of the polygon through start that share their place with
// another: the touching points that IsEar looks at.
void Cutter::RebuildPinch(std::int32_t start) {
  std::size_t count = 0;
  std::int32_t p = start;
  do {
    ws_.Pinch[count++] = p;
    p = Next(p);
  } while (p != start);
  std::int32_t* nodes = ws_.Pinch.data();
  std::sort(nodes, nodes + count, [this](std::int32_t x, std::int32_t y) {
    return N(x).x < N(y).x || (N(x).x == N(y).x && N(x).y < N(y).y);
  });
  Spend(count);
  pinchCount_ = 0;
  for (std::size_t i = 0; i < count;) {
    std::size_t j = i + 1;
    while (j < count && Same(N(nodes[i]), N(nodes[j]))) ++j;
    if (j - i > 1)
      for (std::size_t k = i; k < j; ++k) nodes[pinchCount_++] = nodes[k];
    i = j;
  }
}

bool Cutter::Emit(std::int32_t a, std::int32_t b, std::int32_t c) {
  const double area = Cross3(a, b, c);
  if (area == 0.0) return true;
  const Vec2 pa{N(a).x, N(a).y}, pb{N(b).x, N(b).y}, pc{N(c).x, N(c).y};
  if (!(area > 0.0 ? sink_.Add(pa, pb, pc) : sink_.Add(pa, pc, pb))) {
    sinkFull_ = true;
    return false;
  }
  ++result_.Triangles;
  return true;
}

// Cuts off the triangle a, p, b wherever the edges a–p and p.next–b cross.
std::int32_t Cutter::CureLocalIntersections(std::int32_t start) {
  std::int32_t p = start;
  do {
    const std::int32_t a = Prev(p), b = Next(Next(p));
    if (!Same(N(a), N(b)) && Intersects(N(a), N(p), N(Next(p)), N(b)) && LocallyInside(a, b) &&
        LocallyInside(b, a)) {
      if (!Emit(a, p, b)) return -1;
      RemoveNode(Next(p));
      RemoveNode(p);
      p = start = b;
    }
    p = Next(p);
    if (!Spend(1)) return -1;
  } while (p != start);
  return FilterPoints(p, -1);
}

// The last resort: split the polygon along a valid diagonal and clip both.
void Cutter::SplitAndQueue(std::int32_t start) {
  std::int32_t a = start;
  do {
    std::int32_t b = Next(Next(a));
    while (b != Prev(a)) {
      if (!Spend(static_cast<std::uint64_t>(nodeCount_))) return;
      if (N(a).source != N(b).source && IsValidDiagonal(a, b)) {
        std::int32_t c = SplitPolygon(a, b);
        if (c < 0) return;
        a = FilterPoints(a, Next(a));
        c = FilterPoints(c, Next(c));
        if (Queue(a, 0)) Queue(c, 0);
        return;
      }
      b = Next(b);
    }
    a = Next(a);
  } while (a != start);
  CheckLeftover(start);
}

// A polygon nothing more can be done with: incomplete if it has an area
// beyond rounding.
void Cutter::CheckLeftover(std::int32_t start) {
  double twice = 0.0;
  std::int32_t p = start;
  do {
    const Node& s = N(p);
    const Node& t = N(s.next);
    twice += (s.x - N(start).x) * (t.y - N(start).y) - (t.x - N(start).x) * (s.y - N(start).y);
    p = s.next;
  } while (p != start);
  if (std::fabs(twice) * 0.5 > areaEpsilon_) {
    incomplete_ = true;
    result_.LeftoverArea += std::fabs(twice) * 0.5;
  }
}

bool Cutter::Queue(std::int32_t start, std::uint8_t pass) {
  if (start < 0) return true;
  if (taskCount_ == ws_.Tasks.size()) {
    incomplete_ = true;
    return false;
  }
  ws_.Tasks[taskCount_++] = {start, pass};
  return true;
}

void Cutter::Clip() {
  while (taskCount_ > 0 && !Stopped()) {
    const TriangulateWorkspace::Task task = ws_.Tasks[--taskCount_];
    std::int32_t ear = task.start;
    if (Prev(ear) == Next(ear)) continue;  // two nodes or one: nothing left
    RebuildReflex(ear);
    RebuildPinch(ear);
    std::int32_t stop = ear;
    while (Prev(ear) != Next(ear)) {
      const std::int32_t prev = Prev(ear), next = Next(ear);
      if (IsEar(ear)) {
        if (!Emit(prev, ear, next)) return;
        RemoveNode(ear);
        UpdateReflex(prev);
        UpdateReflex(next);
        // What the ear leaves behind at its two neighbours may be a spike or
        // a straight run (the rest of a region cut up to a touching point):
        // such nodes go at once, before they make a false ear.
        ear = Next(Next(Tidy(prev)));
        stop = ear;
        continue;
      }
      if (Stopped()) return;
      ear = next;
      if (ear == stop) {
        // No ear in a whole round: clean up, cure, split, in that order.
        if (task.pass == 0) {
          Queue(FilterPoints(ear, -1), 1);
        } else if (task.pass == 1) {
          const std::int32_t cured = CureLocalIntersections(FilterPoints(ear, -1));
          if (cured >= 0) Queue(cured, 2);
        } else {
          SplitAndQueue(ear);
        }
        break;
      }
    }
  }
}

TriangulateResult Cutter::Run() {
  ringCount_ = rings_.RingCount;
  if (rings_.RingOpen && rings_.PointCount > rings_.RingStart[rings_.RingCount]) ++ringCount_;
  for (std::size_t i = 0; i < rings_.PointCount; ++i) {
    if (!std::isfinite(rings_.Points[i].x) || !std::isfinite(rings_.Points[i].y)) {
      result_.Status = GeomStatus::BadPoint;
      return result_;
    }
  }
  for (std::size_t r = 0; r <= ringCount_; ++r)
    ws_.Starts[r] = r < ringCount_ || !rings_.RingOpen
                        ? rings_.RingStart[r]
                        : static_cast<std::uint32_t>(rings_.PointCount);
  starts_ = ws_.Starts.data();
  // Rings without area are counted and left out before anything else; what
  // the shared edges leave of the others is measured again.
  MeasureRings(true);
  if (CancelSharedEdges()) {
    rebuilt_ = true;
    starts_ = ws_.RebuiltStarts.data();
    areaEpsilon_ = 0.0;
    MeasureRings(false);
  }
  if (Stopped()) {
    result_.Status = GeomStatus::TriangulationIncomplete;
    return result_;
  }
  if (Nest()) {
    for (std::size_t o = 0; o < ringCount_ && !Stopped(); ++o) {
      const std::int32_t depth = ws_.Rings[o].depth;
      if (depth < 0 || depth % 2 != 0) continue;
      // One polygon at a time: the nodes of the last one are done with.
      nodeCount_ = 0;
      taskCount_ = 0;
      std::int32_t outer = FilterPoints(BuildList(o, true), -1);
      if (outer < 0 || Prev(outer) == Next(outer)) continue;
      std::size_t holeCount = 0;
      for (std::size_t h = 0; h < ringCount_; ++h) {
        if (ws_.Rings[h].outer != static_cast<std::int32_t>(o)) continue;
        const std::int32_t list = FilterPoints(BuildList(h, false), -1);
        if (list < 0) break;
        if (Prev(list) != Next(list)) ws_.Holes[holeCount++] = Leftmost(list);
      }
      std::sort(ws_.Holes.begin(), ws_.Holes.begin() + static_cast<std::ptrdiff_t>(holeCount),
                [this](std::int32_t a, std::int32_t b) {
                  return N(a).x < N(b).x || (N(a).x == N(b).x && N(a).y < N(b).y);
                });
      for (std::size_t k = 0; k < holeCount && !Stopped(); ++k)
        outer = EliminateHole(ws_.Holes[k], outer);
      if (Stopped()) break;
      Queue(outer, 0);
      Clip();
    }
  }
  if (sinkFull_)
    result_.Status = GeomStatus::SinkFull;
  else if (incomplete_)
    result_.Status = GeomStatus::TriangulationIncomplete;
  else if (result_.SkippedRings > 0)
    result_.Status = GeomStatus::DegenerateRing;
  return result_;
}

}  // namespace

TriangulateResult Triangulate(const RingSet& rings, TriangulateWorkspace& workspace,
                              TriangleSink& sink) {
  if (rings.Status != GeomStatus::Ok) {
    TriangulateResult result;
    result.Status = rings.Status;
    return result;
  }
  Cutter cutter(rings, workspace, sink);
  return cutter.Run();
}

}  // namespace dz
