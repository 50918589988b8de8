// Filled regions by horizontal slabs.
#include "geom/slabs.h"

#include <algorithm>
#include <cmath>

namespace dz {
namespace {

using Edge = SlabWorkspace::Edge;

double XAt(const Edge& e, double y) {
  if (y <= e.y0) return e.x0;
  if (y >= e.y1) return e.x1;
  return e.x0 + (e.x1 - e.x0) * ((y - e.y0) / (e.y1 - e.y0));
}

// The y at which two edges that swap their order inside [yb, yt] cross,
// from their x at both sides.
double CrossingY(double yb, double yt, double lowerA, double upperA, double lowerB, double upperB) {
  const double d0 = lowerB - lowerA, d1 = upperB - upperA;  // d0 >= 0 > d1
  const double t = d0 / (d0 - d1);
  return yb + (yt - yb) * t;
}

class Filler {
 public:
  Filler(const RingSet& rings, SlabWorkspace& ws, QuadSink& sink)
      : rings_(rings), ws_(ws), sink_(sink) {}

  SlabResult Run() {
    if (!CollectEdges()) return result_;
    std::sort(ws_.Edges.begin(), ws_.Edges.begin() + static_cast<std::ptrdiff_t>(edges_),
              [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
    std::sort(ws_.Ys.begin(), ws_.Ys.begin() + static_cast<std::ptrdiff_t>(ys_));
    ys_ = static_cast<std::size_t>(
        std::unique(ws_.Ys.begin(), ws_.Ys.begin() + static_cast<std::ptrdiff_t>(ys_)) -
        ws_.Ys.begin());
    std::size_t next = 0, active = 0;
    for (std::size_t i = 0; i + 1 < ys_ && !stopped_; ++i) {
      const double yb = ws_.Ys[i], yt = ws_.Ys[i + 1];
      std::size_t kept = 0;
      for (std::size_t k = 0; k < active; ++k)
        if (ws_.Edges[static_cast<std::size_t>(ws_.Active[k])].y1 > yb)
          ws_.Active[kept++] = ws_.Active[k];
      active = kept;
      while (next < edges_ && ws_.Edges[next].y0 <= yb) {
        if (ws_.Edges[next].y1 > yb) ws_.Active[active++] = static_cast<std::int32_t>(next);
        ++next;
      }
      Slab(yb, yt, active);
    }
    if (sinkFull_)
      result_.Status = GeomStatus::SinkFull;
    else if (stopped_)
      result_.Status = GeomStatus::TriangulationIncomplete;
    return result_;
  }

 private:
  bool CollectEdges() {
    for (std::size_t r = 0; r < rings_.RingCount; ++r) {
      const std::size_t from = rings_.RingStart[r], to = rings_.RingStart[r + 1];
      for (std::size_t k = from; k < to; ++k) {
        const Vec2 p = rings_.Points[k];
        const Vec2 q = rings_.Points[k + 1 < to ? k + 1 : from];
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
          result_.Status = GeomStatus::BadPoint;
          return false;
        }
        ws_.Ys[ys_++] = p.y;
        if (p.y == q.y) continue;
        ws_.Edges[edges_++] = p.y < q.y ? Edge{p.x, p.y, q.x, q.y} : Edge{q.x, q.y, p.x, p.y};
      }
    }
    return true;
  }

  bool Spend(std::uint64_t steps) {
    work_ += steps;
    if (work_ > ws_.WorkLimit) stopped_ = true;
    return !stopped_;
  }

  // The slab [yb, yt] with its active edges, split where two of them cross.
  void Slab(double yb, double yt, std::size_t active) {
    int splits = 0;
    double top = yt;
    while (yb < yt && !stopped_) {
      if (!Spend(active + 1)) return;
      for (std::size_t k = 0; k < active; ++k) {
        const Edge& e = ws_.Edges[static_cast<std::size_t>(ws_.Active[k])];
        ws_.Order[k] = static_cast<std::int32_t>(k);
        ws_.Lower[k] = XAt(e, yb);
        ws_.Upper[k] = XAt(e, top);
      }
      auto* order = ws_.Order.data();
      const double* lower = ws_.Lower.data();
      const double* upper = ws_.Upper.data();
      std::sort(order, order + active, [&](std::int32_t a, std::int32_t b) {
        const auto ia = static_cast<std::size_t>(a), ib = static_cast<std::size_t>(b);
        return lower[ia] < lower[ib] || (lower[ia] == lower[ib] && upper[ia] < upper[ib]);
      });
      // The lowest crossing above yb, if two edges swap their order.
      double crossing = top;
      if (splits < kMaxSlabSplits) {
        for (std::size_t j = 0; j + 1 < active; ++j) {
          const auto a = static_cast<std::size_t>(order[j]),
                     b = static_cast<std::size_t>(order[j + 1]);
          if (upper[a] > upper[b]) {
            const double y = CrossingY(yb, top, lower[a], upper[a], lower[b], upper[b]);
            if (y > yb + (top - yb) * 1e-9 && y < crossing) crossing = y;
          }
        }
      }
      if (crossing < top) {
        ++splits;
        top = crossing;
        continue;
      }
      for (std::size_t j = 0; j + 1 < active; j += 2) {
        const auto a = static_cast<std::size_t>(order[j]),
                   b = static_cast<std::size_t>(order[j + 1]);
        if (lower[a] == lower[b] && upper[a] == upper[b]) continue;
        if (!sink_.Add({lower[a], yb}, {lower[b], yb}, {upper[b], top}, {upper[a], top})) {
          sinkFull_ = stopped_ = true;
          return;
        }
        ++result_.Quads;
      }
      yb = top;
      top = yt;
    }
  }

  const RingSet& rings_;
  SlabWorkspace& ws_;
  QuadSink& sink_;
  SlabResult result_;
  std::size_t edges_ = 0, ys_ = 0;
  std::uint64_t work_ = 0;
  bool stopped_ = false, sinkFull_ = false;
};

}  // namespace

SlabResult FillBySlabs(const RingSet& rings, SlabWorkspace& workspace, QuadSink& sink) {
  if (rings.Status != GeomStatus::Ok) {
    SlabResult result;
    result.Status = rings.Status;
    return result;
  }
  Filler filler(rings, workspace, sink);
  return filler.Run();
}

}  // namespace dz
