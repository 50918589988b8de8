// Filled regions by horizontal slabs: the region that the even-odd rule
// makes of a set of rings (geom/triangulate.h), cut into trapezoids. For
// rings that the triangulation cannot take, those that cross one another or
// themselves, such as two flattened curves that touch (the chords of the
// outer curve cut across the inner one).
//
//   SlabResult r = FillBySlabs(rings, workspace, quadSink);
//
// Method. The distinct y values of all ring points cut the plane into
// horizontal slabs. In each slab the edges that span it are ordered by x;
// where two of them cross inside the slab, the slab is split at the crossing
// (at most kMaxSlabSplits times per slab). Between the first and second
// edge, the third and fourth, and so on, the region is inside: each such
// stretch is one trapezoid (two corners on the slab's lower side, two on
// its upper side, counter-clockwise; a corner where edges meet makes it a
// triangle with two equal corners). Horizontal edges bound no slab. The
// trapezoids cover the region exactly up to rounding and never leave it.
//
// Limits: the points of RingSet; one call does at most kMaxSlabWork
// elementary steps (edge positions computed), past which the rest is dropped
// and the result is TriangulationIncomplete. The workspace is the caller's
// (about 1 MB); nothing allocates.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "geom/status.h"
#include "geom/triangulate.h"
#include "geom/vec.h"

namespace dz {

inline constexpr int kMaxSlabSplits = 32;                   // crossings one slab is split at
inline constexpr std::uint64_t kMaxSlabWork = 200'000'000;  // elementary steps per call

// Receives the trapezoids; false stops the filling (SinkFull).
class QuadSink {
 public:
  virtual bool Add(Vec2 a, Vec2 b, Vec2 c, Vec2 d) = 0;

 protected:
  ~QuadSink() = default;
};

struct SlabWorkspace {
  // Internal: an edge that is not horizontal, its lower end first.
  struct Edge {
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
  };
  std::array<Edge, kMaxRingVertices> Edges;
  std::array<double, kMaxRingVertices> Ys;
  std::array<std::int32_t, kMaxRingVertices> Active;
  std::array<std::int32_t, kMaxRingVertices> Order;
  std::array<double, kMaxRingVertices> Lower;  // x of each active edge at the slab's lower side
  std::array<double, kMaxRingVertices> Upper;
  std::uint64_t WorkLimit = kMaxSlabWork;
};

struct SlabResult {
  GeomStatus Status = GeomStatus::Ok;  // Ok, BadPoint, SinkFull, TriangulationIncomplete
  std::size_t Quads = 0;               // trapezoids written
};

SlabResult FillBySlabs(const RingSet& rings, SlabWorkspace& workspace, QuadSink& sink);

}  // namespace dz
