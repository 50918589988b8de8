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

  // Rings as stored.
  std::size_t RingBegin(std::size_t r) const { return rings_.RingStart[r]; }
  std::size_t RingEnd(std::size_t r) const {
    return r + 1 < ringCount_ || !rings_.RingOpen ? rings_.RingStart[r + 1] : rings_.PointCount;
  }
  void MeasureRings();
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
  std::size_t ringCount_ = 0;
  std::size_t nodeCount_ = 0;
  std::size_t taskCount_ = 0;
  std::int32_t reflexHead_ = -1;
  std::uint64_t work_ = 0;
  double areaEpsilon_ = 0.0;  // leftovers smaller than this are rounding
  bool incomplete_ = false;
  bool sinkFull_ = false;
  TriangulateResult result_;
};

void Cutter::MeasureRings() {
  for (std::size_t r = 0; r < ringCount_; ++r) {
    TriangulateWorkspace::RingInfo& info = ws_.Rings[r];
    const std::size_t begin = RingBegin(r), end = RingEnd(r);
    const Vec2 o = rings_.Points[begin];
    info.minX = info.maxX = o.x;
    info.minY = info.maxY = o.y;
    double twice = 0.0;
    for (std::size_t i = begin; i < end; ++i) {
      const Vec2 p = rings_.Points[i];
      const Vec2 q = rings_.Points[i + 1 < end ? i + 1 : begin];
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
      ++result_.SkippedRings;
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
      Vec2 p = rings_.Points[k];
      if (pass == 1) {
        const Vec2 q = rings_.Points[k + 1 < ie ? k + 1 : ib];
        p = {(p.x + q.x) * 0.5, (p.y + q.y) * 0.5};
      }
      bool inside = false, onBoundary = false;
      for (std::size_t j = ob; j < oe; ++j) {
        const Vec2 a = rings_.Points[j];
        const Vec2 b = rings_.Points[j + 1 < oe ? j + 1 : ob];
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
    const Vec2 p = rings_.Points[i];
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

// Joins the hole to the outer boundary by a bridge from its leftmost vertex.
std::int32_t Cutter::EliminateHole(std::int32_t hole, std::int32_t outer) {
  const std::int32_t bridge = FindHoleBridge(hole, outer);
  if (bridge < 0) return outer;
  const std::int32_t reverse = SplitPolygon(bridge, hole);
  if (reverse < 0) return outer;
  FilterPoints(reverse, Next(reverse));
  return FilterPoints(bridge, Next(bridge));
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
  return true;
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
  if (std::fabs(twice) * 0.5 > areaEpsilon_) incomplete_ = true;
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
    std::int32_t stop = ear;
    while (Prev(ear) != Next(ear)) {
      const std::int32_t prev = Prev(ear), next = Next(ear);
      if (IsEar(ear)) {
        if (!Emit(prev, ear, next)) return;
        RemoveNode(ear);
        UpdateReflex(prev);
        UpdateReflex(next);
        ear = Next(next);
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
  MeasureRings();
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
