#include "geom/triangulate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "geom/flatten.h"

namespace dz {
namespace {

using Ring = std::vector<Vec2>;

struct Triangle {
  Vec2 a, b, c;
};

struct Collect final : TriangleSink {
  std::vector<Triangle> triangles;
  bool Add(Vec2 a, Vec2 b, Vec2 c) override {
    triangles.push_back({a, b, c});
    return true;
  }
};

double Cross(Vec2 a, Vec2 b, Vec2 c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

double Distance(Vec2 a, Vec2 b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

double RingArea(const Ring& r) {
  double twice = 0;
  for (std::size_t i = 0; i < r.size(); ++i) {
    const Vec2 p = r[i], q = r[(i + 1) % r.size()];
    twice += p.x * q.y - q.x * p.y;
  }
  return twice / 2;
}

// The even-odd rule, independently of the code under test.
bool Inside(Vec2 p, const std::vector<Ring>& rings) {
  bool inside = false;
  for (const Ring& r : rings) {
    for (std::size_t i = 0; i < r.size(); ++i) {
      const Vec2 a = r[i], b = r[(i + 1) % r.size()];
      if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
        inside = !inside;
    }
  }
  return inside;
}

struct Fixture {
  std::unique_ptr<RingSet> rings = std::make_unique<RingSet>();
  std::unique_ptr<TriangulateWorkspace> ws = std::make_unique<TriangulateWorkspace>();
  Collect out;

  TriangulateResult Run(const std::vector<Ring>& input) {
    ClearRings(*rings);
    for (const Ring& r : input) {
      BeginRing(*rings);
      for (const Vec2& p : r) AddRingPoint(*rings, p);
      EndRing(*rings);
    }
    out.triangles.clear();
    return Triangulate(*rings, *ws, out);
  }
};

// Every triangle is counter-clockwise and inside the region (its centroid
// and three points near its corners, by the even-odd rule), and together
// they cover the region's area.
void ExpectCovers(const std::vector<Triangle>& triangles, const std::vector<Ring>& rings,
                  double area) {
  double sum = 0;
  for (const Triangle& t : triangles) {
    const double twice = Cross(t.a, t.b, t.c);
    ASSERT_GT(twice, 0.0);
    sum += twice / 2;
    // A sliver's inner points lie on its long edge, where the even-odd test
    // can go either way; its area counts all the same.
    const double longest =
        std::fmax(std::fmax(Distance(t.a, t.b), Distance(t.b, t.c)), Distance(t.c, t.a));
    if (twice < 1e-9 * longest * longest) continue;
    const Vec2 g{(t.a.x + t.b.x + t.c.x) / 3, (t.a.y + t.b.y + t.c.y) / 3};
    ASSERT_TRUE(Inside(g, rings)) << g.x << " " << g.y;
    for (const Vec2& v : {t.a, t.b, t.c}) {
      const Vec2 near{g.x + 0.9 * (v.x - g.x), g.y + 0.9 * (v.y - g.y)};
      ASSERT_TRUE(Inside(near, rings)) << near.x << " " << near.y;
    }
  }
  EXPECT_NEAR(sum, area, 1e-9 * std::fmax(1.0, area));
}

Ring Rect(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

Ring Reversed(Ring r) {
  std::reverse(r.begin(), r.end());
  return r;
}

TEST(Triangulate, NestedRingsByTheEvenOddRule) {
  const Ring outer = Rect(0, 0, 10, 10);
  const Ring hole = Rect(2, 2, 8, 8);
  const Ring island = Rect(4, 4, 6, 6);
  const Ring islandHole = Rect(4.5, 4.5, 5.5, 5.5);
  const struct {
    const char* what;
    std::vector<Ring> rings;
    double area;
  } cases[] = {
      {"square", {outer}, 100},
      {"clockwise square", {Reversed(outer)}, 100},
      {"hole", {outer, hole}, 64},
      {"hole, both clockwise", {Reversed(outer), Reversed(hole)}, 64},
      {"hole given first", {hole, outer}, 64},
      {"island in the hole", {outer, hole, island}, 68},
      {"hole in the island", {islandHole, outer, Reversed(island), hole}, 67},
      {"two holes side by side", {outer, Rect(1, 1, 4, 9), Rect(6, 1, 9, 9)}, 52},
      {"two separate squares", {Rect(0, 0, 1, 1), Rect(5, 5, 7, 7)}, 5},
      // A hole touching the outer ring at its corner and one along an edge.
      {"hole touching a corner", {outer, Rect(0, 0, 3, 3)}, 91},
      {"hole touching an edge", {outer, Rect(3, 0, 6, 2)}, 94},
      {"holes touching each other", {outer, Rect(2, 2, 5, 8), Rect(5, 2, 8, 8)}, 64},
      {"holes touching at corners",
       {outer, Rect(2, 2, 4, 4), Rect(4, 4, 6, 6), Rect(6, 6, 8, 8), Rect(2, 6, 4, 8),
        Rect(6, 2, 8, 4)},
       80},
      // One ring touching itself at (1, 1): two squares corner to corner.
      {"self-touching ring", {{{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}, {0, 1}}}, 2},
      // Collinear and repeated points along the edges, the closing point given.
      {"collinear and repeated points",
       {{{0, 0}, {1, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 3}, {0, 3}, {0, 2}, {0, 0}}},
       9},
      {"comb",
       {{{0, 0}, {9, 0}, {9, 5}, {8, 5}, {8, 1}, {7, 1}, {7, 5}, {6, 5}, {6, 1}, {5, 1},
         {5, 5}, {4, 5}, {4, 1}, {3, 1}, {3, 5}, {2, 5}, {2, 1}, {1, 1}, {1, 5}, {0, 5}}},
       9 + 5 * 4},
  };
  Fixture f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TriangulateResult r = f.Run(c.rings);
    EXPECT_EQ(r.Status, GeomStatus::Ok) << GeomStatusText(r.Status);
    EXPECT_EQ(r.Triangles, f.out.triangles.size());
    ExpectCovers(f.out.triangles, c.rings, c.area);
  }
}

// Every pattern of square holes in a 3 × 3 grid, in both orientations:
// holes side by side share edges with each other and with the outer ring,
// and touch at corners; the even-odd region is the squares left.
TEST(Triangulate, EveryPatternOfTouchingSquareHoles) {
  Fixture f;
  for (unsigned mask = 0; mask < 512; ++mask) {
    for (const bool clockwise : {false, true}) {
      SCOPED_TRACE(std::to_string(mask) + (clockwise ? " clockwise" : ""));
      std::vector<Ring> rings{Rect(0, 0, 3, 3)};
      for (int i = 0; i < 9; ++i) {
        if ((mask >> i & 1) == 0) continue;
        const Ring hole = Rect(i % 3, i / 3, i % 3 + 1, i / 3 + 1);
        rings.push_back(clockwise ? Reversed(hole) : hole);
      }
      const TriangulateResult r = f.Run(rings);
      ASSERT_EQ(r.Status, GeomStatus::Ok) << GeomStatusText(r.Status);
      ExpectCovers(f.out.triangles, rings, 9.0 - static_cast<double>(rings.size() - 1));
    }
  }
}

TEST(Triangulate, RingsWithoutAreaAreLeftOutAndCounted) {
  const struct {
    const char* what;
    std::vector<Ring> rings;
    double area;
    std::size_t skipped;
  } cases[] = {
      {"three collinear points", {{{0, 0}, {1, 1}, {2, 2}}}, 0, 1},
      {"there and back", {{{0, 0}, {1, 0}, {2, 0}, {1, 0}}}, 0, 1},
      {"two points", {{{0, 0}, {1, 0}}}, 0, 1},
      {"one point repeated", {{{4, 4}, {4, 4}, {4, 4}}}, 0, 1},
      {"flat ring beside a square", {Rect(0, 0, 2, 2), {{5, 5}, {6, 6}, {7, 7}}}, 4, 1},
      // A spike out of a square: the square remains.
      {"square with a spike", {{{0, 0}, {2, 0}, {2, 1}, {5, 1}, {2, 1}, {2, 2}, {0, 2}}}, 4, 0},
  };
  Fixture f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TriangulateResult r = f.Run(c.rings);
    EXPECT_EQ(r.SkippedRings, c.skipped);
    EXPECT_EQ(r.Status, c.skipped ? GeomStatus::DegenerateRing : GeomStatus::Ok);
    ExpectCovers(f.out.triangles, c.rings, c.area);
  }
}

// Flattened circles as a hatch gives them: a disc with two round holes and
// an island in one of them.
TEST(Triangulate, FlattenedCirclesWithHoles) {
  Fixture f;
  std::vector<Ring> rings;
  const struct {
    Vec2 c;
    double r;
    bool clockwise;
  } circles[] = {
      {{0, 0}, 100, false}, {{-40, 0}, 30, false}, {{45, 10}, 25, true}, {{-40, 0}, 10, true}};
  ClearRings(*f.rings);
  for (const auto& c : circles) {
    BeginRing(*f.rings);
    RingSink sink(*f.rings);
    ASSERT_EQ(FlattenArc(CircleArc(c.c, c.r, 0, 6.283185307179586, c.clockwise), 0.01, sink),
              GeomStatus::Ok);
    const std::size_t start = f.rings->RingStart[f.rings->RingCount];
    EndRing(*f.rings);
    rings.emplace_back(f.rings->Points.begin() + static_cast<std::ptrdiff_t>(start),
                       f.rings->Points.begin() + static_cast<std::ptrdiff_t>(f.rings->PointCount));
  }
  EXPECT_EQ(f.rings->RingCount, 4u);
  const TriangulateResult r = Triangulate(*f.rings, *f.ws, f.out);
  ASSERT_EQ(r.Status, GeomStatus::Ok);
  const double area = std::fabs(RingArea(rings[0])) - std::fabs(RingArea(rings[1])) -
                      std::fabs(RingArea(rings[2])) + std::fabs(RingArea(rings[3]));
  ExpectCovers(f.out.triangles, rings, area);
  EXPECT_NEAR(area, 3.14159265 * (100 * 100 - 30 * 30 - 25 * 25 + 10 * 10), 20);
}

// Random star-shaped outer rings with random star holes on a grid, some with
// islands, in random orientation, with repeated and collinear points
// sprinkled in. The outer ring has enough points to keep its edges clear
// of the holes (beyond radius 53), which lie within radius 40.
TEST(Triangulate, RandomRegionsCoverExactlyTheirArea) {
  std::mt19937_64 rng(1234567);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const auto star = [&](Vec2 c, double r0, double r1, int n) {
    Ring ring;
    for (int i = 0; i < n; ++i) {
      const double a = 6.283185307179586 * (i + 0.8 * unit(rng)) / n;
      const double r = r0 + (r1 - r0) * unit(rng);
      ring.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
      const double u = unit(rng);
      if (u < 0.1) ring.push_back(ring.back());  // repeated point
      if (u > 0.9 && ring.size() >= 2) {         // a point on the edge just made
        const Vec2 p = ring[ring.size() - 2], q = ring.back();
        ring.insert(ring.end() - 1, {(p.x + q.x) / 2, (p.y + q.y) / 2});
      }
    }
    if (unit(rng) < 0.5) std::reverse(ring.begin(), ring.end());
    return ring;
  };
  Fixture f;
  for (int round = 0; round < 120; ++round) {
    SCOPED_TRACE(round);
    std::vector<Ring> rings{star({0, 0}, 60, 100, 12 + round % 60)};
    double area = std::fabs(RingArea(rings[0]));
    for (int gx = -3; gx <= 2; ++gx) {
      for (int gy = -3; gy <= 2; ++gy) {
        if (unit(rng) < 0.5) continue;
        const Vec2 c{gx * 10 + 5.0, gy * 10 + 5.0};
        const int n = 3 + round % 9;
        rings.push_back(star(c, 2.5, 4.5, n));
        area -= std::fabs(RingArea(rings.back()));
        // With 8 points or more the hole's edges stay beyond radius 1.9.
        if (n >= 8 && unit(rng) < 0.5) {
          rings.push_back(star(c, 0.5, 1.5, 3 + round % 5));
          area += std::fabs(RingArea(rings.back()));
        }
      }
    }
    std::shuffle(rings.begin() + 1, rings.end(), rng);
    const TriangulateResult r = f.Run(rings);
    ASSERT_EQ(r.Status, GeomStatus::Ok) << GeomStatusText(r.Status);
    ExpectCovers(f.out.triangles, rings, area);
  }
}

// Rings of random points cross themselves and each other: no promise about
// the triangles but that they are finite, and the call ends within its
// limits, whatever the points (repeated ones and duplicates of others
// included).
TEST(Triangulate, CrossingRingsEndSafely) {
  std::mt19937_64 rng(42);
  std::uniform_int_distribution<int> grid(0, 8);
  Fixture f;
  for (int round = 0; round < 300; ++round) {
    std::vector<Ring> rings(static_cast<std::size_t>(1 + round % 4));
    for (Ring& r : rings) {
      const int n = 3 + (round * 7) % 40;
      for (int i = 0; i < n; ++i) r.push_back({grid(rng) * 1.5, grid(rng) * 1.5});
    }
    const TriangulateResult r = f.Run(rings);
    EXPECT_TRUE(r.Status == GeomStatus::Ok || r.Status == GeomStatus::DegenerateRing ||
                r.Status == GeomStatus::TriangulationIncomplete)
        << GeomStatusText(r.Status);
    for (const Triangle& t : f.out.triangles)
      for (const Vec2& v : {t.a, t.b, t.c}) ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
  }
}

TEST(Triangulate, LimitsAndFailures) {
  Fixture f;
  // More points than the limit: the set refuses them and so does Triangulate.
  ClearRings(*f.rings);
  BeginRing(*f.rings);
  bool refused = false;
  for (std::size_t i = 0; i <= kMaxRingVertices && !refused; ++i)
    refused = !AddRingPoint(*f.rings, {static_cast<double>(i), static_cast<double>(i % 2)});
  EXPECT_TRUE(refused);
  EXPECT_EQ(f.rings->PointCount, kMaxRingVertices);
  EndRing(*f.rings);
  EXPECT_EQ(Triangulate(*f.rings, *f.ws, f.out).Status, GeomStatus::TooManyRingVertices);
  EXPECT_TRUE(f.out.triangles.empty());

  ClearRings(*f.rings);
  for (std::size_t i = 0; i < kMaxRings; ++i) {
    ASSERT_TRUE(BeginRing(*f.rings));
    AddRingPoint(*f.rings, {0, 0});
  }
  EXPECT_FALSE(BeginRing(*f.rings));
  EXPECT_FALSE(AddRingPoint(*f.rings, {1, 1}));
  EXPECT_EQ(Triangulate(*f.rings, *f.ws, f.out).Status, GeomStatus::TooManyRings);

  EXPECT_EQ(f.Run({{{0, 0}, {1, 0}, {std::nan(""), 1}}}).Status, GeomStatus::BadPoint);

  // A receiver that takes one triangle only.
  struct One final : TriangleSink {
    int count = 0;
    bool Add(Vec2, Vec2, Vec2) override { return count++ == 0; }
  } one;
  ClearRings(*f.rings);
  for (const Vec2& p : Rect(0, 0, 4, 4)) AddRingPoint(*f.rings, p);
  EndRing(*f.rings);
  const TriangulateResult full = Triangulate(*f.rings, *f.ws, one);
  EXPECT_EQ(full.Status, GeomStatus::SinkFull);
  EXPECT_EQ(full.Triangles, 1u);

  // Past the work limit the rest is dropped, and said so.
  f.ws->WorkLimit = 50;
  Ring circle;
  for (int i = 0; i < 400; ++i)
    circle.push_back({std::cos(i * 0.0157) * (i % 2 ? 10 : 9), std::sin(i * 0.0157) * 10});
  const TriangulateResult partial = f.Run({circle});
  EXPECT_EQ(partial.Status, GeomStatus::TriangulationIncomplete);
  f.ws->WorkLimit = kMaxTriangulateWork;
  EXPECT_EQ(f.Run({circle}).Status, GeomStatus::Ok);
}

// The largest region the limits allow: a ring of 16,384 points around a
// circle, cut in reasonable time.
TEST(Triangulate, LargestRing) {
  Fixture f;
  Ring ring;
  for (std::size_t i = 0; i < kMaxRingVertices; ++i) {
    const double a = 6.283185307179586 * static_cast<double>(i) / kMaxRingVertices;
    const double r = i % 2 ? 100 : 99;  // every other vertex reflex
    ring.push_back({r * std::cos(a), r * std::sin(a)});
  }
  const TriangulateResult r = f.Run({ring});
  ASSERT_EQ(r.Status, GeomStatus::Ok);
  EXPECT_EQ(r.Triangles, kMaxRingVertices - 2);
  double sum = 0;
  for (const Triangle& t : f.out.triangles) sum += Cross(t.a, t.b, t.c) / 2;
  EXPECT_NEAR(sum, RingArea(ring), 1e-6);
}

}  // namespace
}  // namespace dz
