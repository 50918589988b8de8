// Speed of the geometry module: spline flattening per knot span, arcs,
// fit-point interpolation and the triangulation of hatch regions.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "geom/flatten.h"
#include "geom/spline.h"
#include "geom/triangulate.h"

namespace {

using namespace dz;

struct Count final : PointSink {
  std::size_t n = 0;
  bool Add(Vec2) override { return ++n, true; }
};

struct CountTriangles final : TriangleSink {
  std::size_t n = 0;
  bool Add(Vec2, Vec2, Vec2) override { return ++n, true; }
};

// A clamped cubic wandering over a drawing in millimetres: control points
// 5 to 50 mm apart, flattened to 0.01 mm.
void BM_FlattenSpline(benchmark::State& state) {
  const std::size_t spans = static_cast<std::size_t>(state.range(0));
  std::mt19937_64 rng(1);
  std::uniform_real_distribution<double> step(-30, 30);
  std::vector<Vec2> points{{0, 0}};
  for (std::size_t i = 0; i < spans + 2; ++i)
    points.push_back({points.back().x + step(rng), points.back().y + step(rng)});
  std::vector<double> knots(points.size() + 4);
  MakeClampedKnots(points.size(), 3, knots);
  const SplineCurve s{3, points, knots, {}};
  auto ws = std::make_unique<SplineWorkspace>();
  Count out;
  for (auto _ : state) FlattenSpline(s, 0.01, *ws, out);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(spans));
  state.counters["points/span"] =
      static_cast<double>(out.n) /
      (static_cast<double>(state.iterations()) * static_cast<double>(spans));
}
BENCHMARK(BM_FlattenSpline)->Arg(1000);

void BM_FlattenArc(benchmark::State& state) {
  const EllipticArc arc = EllipseArc({0, 0}, {1000, 300}, 0.4, 0, 6.283185307179586, false);
  Count out;
  for (auto _ : state) FlattenArc(arc, 0.01, out);
  state.SetItemsProcessed(static_cast<int64_t>(out.n));
}
BENCHMARK(BM_FlattenArc);

void BM_InterpolateFitPoints(benchmark::State& state) {
  std::vector<Vec3> fit;
  for (std::size_t i = 0; i < kMaxFitPoints; ++i) {
    const double a = static_cast<double>(i) * 0.01;
    fit.push_back({a * std::cos(a), a * std::sin(a), 0});
  }
  auto ws = std::make_unique<SplineWorkspace>();
  for (auto _ : state) InterpolateFitPoints(fit, nullptr, nullptr, *ws);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(fit.size()));
}
BENCHMARK(BM_InterpolateFitPoints);

// A disc of 16,383 points whose every other vertex is reflex, or a square
// with a grid of 400 small square holes.
void BM_Triangulate(benchmark::State& state) {
  auto rings = std::make_unique<RingSet>();
  auto ws = std::make_unique<TriangulateWorkspace>();
  ClearRings(*rings);
  if (state.range(0) == 0) {
    for (std::size_t i = 0; i + 1 < kMaxRingVertices; ++i) {
      const double a = 6.283185307179586 * static_cast<double>(i) / (kMaxRingVertices - 1);
      const double r = i % 2 ? 100 : 99;
      AddRingPoint(*rings, {r * std::cos(a), r * std::sin(a)});
    }
    EndRing(*rings);
  } else {
    for (const Vec2 p : {Vec2{0, 0}, Vec2{200, 0}, Vec2{200, 200}, Vec2{0, 200}})
      AddRingPoint(*rings, p);
    EndRing(*rings);
    for (int i = 0; i < 20; ++i) {
      for (int j = 0; j < 20; ++j) {
        BeginRing(*rings);
        const double x = 10.0 * i + 3, y = 10.0 * j + 3;
        for (const Vec2 p : {Vec2{x, y}, Vec2{x + 4, y}, Vec2{x + 4, y + 4}, Vec2{x, y + 4}})
          AddRingPoint(*rings, p);
        EndRing(*rings);
      }
    }
  }
  CountTriangles out;
  for (auto _ : state) Triangulate(*rings, *ws, out);
  state.SetItemsProcessed(static_cast<int64_t>(out.n));
}
BENCHMARK(BM_Triangulate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
