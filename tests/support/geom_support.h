// Helpers of the geometry tests: a sink that keeps the points, and distances
// from points to segments and polylines.
#pragma once

#include <cmath>
#include <vector>

#include "geom/vec.h"

namespace dz::test {

struct CollectPoints final : PointSink {
  std::vector<Vec2> points;
  bool Add(Vec2 p) override {
    points.push_back(p);
    return true;
  }
};

inline double Distance(Vec2 a, Vec2 b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

inline double DistanceToSegment(Vec2 q, Vec2 a, Vec2 b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((q.x - a.x) * dx + (q.y - a.y) * dy) / len2 : 0.0;
  t = std::fmax(0.0, std::fmin(1.0, t));
  return Distance(q, {a.x + t * dx, a.y + t * dy});
}

// A polyline of one point is that point.
inline double DistanceToPolyline(Vec2 q, const std::vector<Vec2>& line) {
  if (line.size() == 1) return Distance(q, line[0]);
  double best = INFINITY;
  for (std::size_t i = 0; i + 1 < line.size(); ++i)
    best = std::fmin(best, DistanceToSegment(q, line[i], line[i + 1]));
  return best;
}

}  // namespace dz::test
