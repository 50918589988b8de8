#include "geom/slabs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace dz {
namespace {

struct Quad {
  Vec2 a, b, c, d;
};

class CollectQuads final : public QuadSink {
 public:
  explicit CollectQuads(std::size_t limit = 1u << 20) : limit_(limit) {}
  bool Add(Vec2 a, Vec2 b, Vec2 c, Vec2 d) override {
    if (quads.size() == limit_) return false;
    quads.push_back({a, b, c, d});
    return true;
  }
  double Area() const {
    double sum = 0.0;
    for (const Quad& q : quads) {
      const Vec2 p[4] = {q.a, q.b, q.c, q.d};
      for (int i = 0; i < 4; ++i)
        sum += (p[i].x * p[(i + 1) % 4].y - p[(i + 1) % 4].x * p[i].y) / 2;
    }
    return sum;
  }
  std::vector<Quad> quads;

 private:
  std::size_t limit_;
};

std::unique_ptr<RingSet> Rings(const std::vector<std::vector<Vec2>>& rings) {
  auto set = std::make_unique<RingSet>();
  ClearRings(*set);
  for (const std::vector<Vec2>& ring : rings) {
    BeginRing(*set);
    for (const Vec2 p : ring) AddRingPoint(*set, p);
    EndRing(*set);
  }
  return set;
}

// Rings that cross themselves or each other, filled by the even-odd rule.
TEST(FillBySlabs, CrossingRingsByTheEvenOddRule) {
  struct Case {
    const char* name;
    std::vector<std::vector<Vec2>> rings;
    double area;
  } cases[] = {
      {"a bow tie crossing itself", {{{0, 0}, {2, 2}, {2, 0}, {0, 2}}}, 2},
      {"two squares overlapping",
       {{{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {{1, 1}, {3, 1}, {3, 3}, {1, 3}}},
       6},
      {"a square with a hole",
       {{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{1, 1}, {1, 2}, {2, 2}, {2, 1}}},
       15},
      {"a triangle with a horizontal edge", {{{0, 0}, {3, 0}, {0, 3}}}, 4.5},
  };
  auto ws = std::make_unique<SlabWorkspace>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CollectQuads out;
    const SlabResult r = FillBySlabs(*Rings(c.rings), *ws, out);
    ASSERT_EQ(r.Status, GeomStatus::Ok);
    EXPECT_EQ(r.Quads, out.quads.size());
    EXPECT_NEAR(out.Area(), c.area, 1e-12);
    for (const Quad& q : out.quads) {
      // Two corners on the slab's lower side, two on its upper side.
      EXPECT_EQ(q.a.y, q.b.y);
      EXPECT_EQ(q.c.y, q.d.y);
      EXPECT_LT(q.a.y, q.c.y);
      EXPECT_LE(q.a.x, q.b.x);
      EXPECT_LE(q.d.x, q.c.x);
    }
  }
}

TEST(FillBySlabs, LimitsAndBadInput) {
  auto ws = std::make_unique<SlabWorkspace>();
  const auto square = Rings({{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{2, 0}, {3, 0}, {3, 1}, {2, 1}}});
  CollectQuads one(1);
  EXPECT_EQ(FillBySlabs(*square, *ws, one).Status, GeomStatus::SinkFull);
  ws->WorkLimit = 1;
  CollectQuads none;
  EXPECT_EQ(FillBySlabs(*square, *ws, none).Status, GeomStatus::TriangulationIncomplete);
  ws->WorkLimit = kMaxSlabWork;
  const auto bad = Rings({{{0, 0}, {1, 0}, {std::nan(""), 1}}});
  EXPECT_EQ(FillBySlabs(*bad, *ws, none).Status, GeomStatus::BadPoint);
  EXPECT_TRUE(none.quads.empty());
}

}  // namespace
}  // namespace dz
