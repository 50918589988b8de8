// Points, vectors and plane maps shared by the curve, extrusion and
// triangulation code, and the sink through which flattened curves leave it.
// Nothing here allocates.
#pragma once

#include <cstddef>
#include <span>

namespace dz {

struct Vec2 {
  double x = 0.0, y = 0.0;
};

struct Vec3 {
  double x = 0.0, y = 0.0, z = 0.0;
};

// A plane affine map with the fields of the placement transforms: (x, y) goes
// to (a·x + c·y + e, b·x + d·y + f). Copy it field by field into a Transform
// to compose it with an insert's placement.
struct Affine2 {
  double a = 1.0, b = 0.0, c = 0.0, d = 1.0, e = 0.0, f = 0.0;
};

inline Vec2 MapPoint(const Affine2& m, Vec2 p) {
  return {m.a * p.x + m.c * p.y + m.e, m.b * p.x + m.d * p.y + m.f};
}

// The linear part alone: for directions and axis vectors.
inline Vec2 MapVector(const Affine2& m, Vec2 v) {
  return {m.a * v.x + m.c * v.y, m.b * v.x + m.d * v.y};
}

// Receives the points of a flattened curve in order. Add returns false to
// stop the curve (a full buffer, a failed write); the producer then returns
// GeomStatus::SinkFull.
class PointSink {
 public:
  virtual bool Add(Vec2 p) = 0;

 protected:
  ~PointSink() = default;
};

// A sink into caller-owned storage; refuses points once it is full.
class PointBuffer final : public PointSink {
 public:
  explicit PointBuffer(std::span<Vec2> storage) : storage_(storage) {}
  bool Add(Vec2 p) override {
    if (count_ == storage_.size()) return false;
    storage_[count_++] = p;
    return true;
  }
  std::span<const Vec2> Points() const { return storage_.first(count_); }
  void Clear() { count_ = 0; }

 private:
  std::span<Vec2> storage_;
  std::size_t count_ = 0;
};

}  // namespace dz
