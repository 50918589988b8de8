// Filled regions: a set of closed rings (hatch boundary paths, flattened)
// cut into triangles. The region is what the even-odd rule fills: a point is
// inside when a ray from it crosses the rings an odd number of times. So a
// ring inside one other ring is a hole, a ring inside a hole an island, and
// so on, whatever the rings' orientation.
//
//   RingSet& rings = ...;            // caller-owned, reused for every region
//   ClearRings(rings);
//   BeginRing(rings); AddRingPoint(rings, p); ...; EndRing(rings);   // per path
//   TriangulateResult r = Triangulate(rings, workspace, triangleSink);
//
// Rings. A ring is closed implicitly: its last point joins its first. A point
// equal to the one before it is dropped as it is added, and a last point
// equal to the first when the ring ends, so flattened edges may simply be
// appended one after the other (RingSink does that for the curve
// flatteners); a ring still open when Triangulate is called counts as ended.
// When the triangles are cut, a point closer to the one before it than 1e-12
// of its ring's size counts as that point too (the rounded ends of a
// flattened full circle). A ring with fewer than three distinct points, or
// with no area (all points on a line, or an area below 1e-12 of the square
// of its bounding box's diagonal), is left out and counted: the result is
// then DegenerateRing, with the triangles of the rest.
//
// Touching rings. Rings may touch at points (a hole at a vertex or edge of
// its outer ring or of another hole, a ring touching itself) and may share
// stretches of edge (holes side by side, a hole along its outer ring): by
// the even-odd rule a shared stretch bounds nothing, so where any edges lie
// on each other the edges are cut at the ends of the shared stretches, the
// pieces on each other cancel in pairs, and the rings are traced anew from
// the rest before anything else happens. A hole that touches the boundary
// is joined to it at the touching point. Rings must not cross: crossing
// rings (hatch boundaries drawn carelessly) get triangles that cover their
// region only approximately, and the result is then usually
// TriangulationIncomplete with LeftoverArea the area left uncut.
//
// Method. Each outer ring (inside an even number of others) and the holes
// directly inside it form one polygon. The outer ring is walked
// counter-clockwise and its holes clockwise; each hole is joined to the
// outer boundary where it touches it, or else by a bridge from its leftmost
// vertex to a visible vertex of the boundary to its left (holes taken from
// left to right), and the one resulting boundary is cut by ear clipping. An
// ear is a convex corner with no reflex or collinear vertex in or on its
// triangle; vertices at the same place as its corners (the ends of bridges,
// touching points) count only if an edge of theirs runs into the triangle.
// Points equal to their successor and collinear points are removed first,
// and again wherever an ear leaves them; when no ear is left the clipper
// removes them everywhere, then cuts off the small triangles of local
// self-crossings, then splits the rest along a valid diagonal. Triangles
// are written counter-clockwise, without zero-area ones.
//
// Accuracy: in double precision without exact predicates. For rings that do
// not cross, the triangles cover the region exactly (their areas sum to the
// region's area up to rounding) and none lies outside it; this is tested on
// random nested regions and on every pattern of square holes in a 3 × 3
// grid (holes touching at corners and sharing edges with each other and
// with the outer ring). Many touching points in one place can still defeat
// the clipper (about 2 in 1,000 random 5 × 5 to 9 × 9 grids of square
// holes): the result then says TriangulationIncomplete.
//
// Limits: kMaxRingVertices points in all rings of one region and kMaxRings
// rings (RingSet refuses more; Triangulate then returns the limit's status
// without writing anything). One call does at most WorkLimit
// (kMaxTriangulateWork) elementary steps (point tests, edge tests), so no
// input can make it run long: past that the rest of the region is dropped
// and the result is TriangulationIncomplete. The workspace (about 4.2 MB)
// and the RingSet (280 KB) are allocated once per run by the caller;
// nothing allocates.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "geom/status.h"
#include "geom/vec.h"

namespace dz {

inline constexpr std::size_t kMaxRingVertices = 16384;  // points of all rings of one region
inline constexpr std::size_t kMaxRings = 4096;          // rings of one region
// Polygon nodes: the points, two per bridge, two per split diagonal.
inline constexpr std::size_t kMaxTriangulateNodes = 2 * kMaxRingVertices + 2 * kMaxRings;
inline constexpr std::uint64_t kMaxTriangulateWork = 400'000'000;  // elementary steps per call

struct RingSet {
  std::array<Vec2, kMaxRingVertices> Points;
  // Ring i is Points[RingStart[i], RingStart[i + 1]).
  std::array<std::uint32_t, kMaxRings + 1> RingStart;
  std::size_t PointCount = 0;
  std::size_t RingCount = 0;
  bool RingOpen = false;
  GeomStatus Status = GeomStatus::Ok;  // the first limit met while rings were added
};

void ClearRings(RingSet& rings);
// Starts a new ring (ending an open one). False, with Status TooManyRings, at the limit.
bool BeginRing(RingSet& rings);
// Appends p to the open ring (starting one if none is open). False, with
// Status TooManyRingVertices or TooManyRings, at the limit.
bool AddRingPoint(RingSet& rings, Vec2 p);
void EndRing(RingSet& rings);

// Appends the points of a flattened curve to the open ring.
class RingSink final : public PointSink {
 public:
  explicit RingSink(RingSet& rings) : rings_(rings) {}
  bool Add(Vec2 p) override { return AddRingPoint(rings_, p); }

 private:
  RingSet& rings_;
};

// Receives the triangles; false stops the triangulation (SinkFull).
class TriangleSink {
 public:
  virtual bool Add(Vec2 a, Vec2 b, Vec2 c) = 0;

 protected:
  ~TriangleSink() = default;
};

struct TriangulateWorkspace {
  // Internal: a vertex of a polygon being cut, in a ring of next/prev links,
  // and in the list of its polygon's reflex vertices.
  struct Node {
    double x = 0.0, y = 0.0;
    std::int32_t prev = -1, next = -1;
    std::int32_t source = -1;  // the point's index in the RingSet; copies share it
    std::int32_t reflexPrev = -1, reflexNext = -1;
    bool reflex = false;
    bool removed = false;
  };
  // Internal: what the nesting found out about each ring.
  struct RingInfo {
    double area = 0.0;  // signed, counter-clockwise positive
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
    std::int32_t depth = -1;  // rings containing it; -1: left out
    std::int32_t outer = -1;  // for a hole, the ring it is a hole of
  };
  // Internal: a polygon waiting to be clipped, and how far its fallbacks got.
  struct Task {
    std::int32_t start = -1;
    std::uint8_t pass = 0;
  };
  // Internal: an edge or piece of edge, by the indices of its ends.
  struct Edge {
    std::int32_t from = -1, to = -1;
  };
  // Internal: where a shared stretch of edge begins or ends on an edge.
  struct Split {
    std::int32_t edge = -1, point = -1;
    double t = 0.0;
  };
  std::array<Node, kMaxTriangulateNodes> Nodes;
  std::array<RingInfo, kMaxRings> Rings;
  std::array<std::uint32_t, kMaxRings + 1> Starts;
  // Rings rebuilt without their shared edges (see Triangulate).
  std::array<Edge, kMaxRingVertices> Edges;
  std::array<std::int32_t, kMaxRingVertices> EdgeOrder;
  std::array<Split, kMaxRingVertices> Splits;
  std::array<Edge, 2 * kMaxRingVertices> Pieces;
  std::array<std::int32_t, 2 * kMaxRingVertices> PieceOrder;
  std::array<std::int32_t, 4 * kMaxRingVertices> Ends;
  std::array<std::int32_t, 4 * kMaxRingVertices> PlaceOf;
  std::array<std::int32_t, 4 * kMaxRingVertices + 1> Groups;
  std::array<bool, 2 * kMaxRingVertices> Used;
  std::array<std::int32_t, 2 * kMaxRingVertices> RebuiltPoints;  // indices into the RingSet
  std::array<std::uint32_t, kMaxRings + 1> RebuiltStarts;
  std::array<std::int32_t, kMaxRings> Holes;  // one polygon's holes, by their leftmost vertex
  std::array<Task, kMaxTriangulateNodes> Tasks;
  std::array<std::int32_t, kMaxTriangulateNodes> Pinch;  // touching points of a polygon
  std::uint64_t WorkLimit = kMaxTriangulateWork;         // elementary steps per call
};

struct TriangulateResult {
  GeomStatus Status = GeomStatus::Ok;  // Ok, DegenerateRing, a limit, BadPoint, SinkFull,
                                       // TriangulationIncomplete
  std::size_t Triangles = 0;           // triangles written
  std::size_t SkippedRings = 0;        // rings left out for having no area
  // With TriangulationIncomplete: the area of the pieces that no diagonal
  // could cut (crossing rings), which the triangles do not cover; a region
  // dropped at the work limit is not in it.
  double LeftoverArea = 0.0;
};

TriangulateResult Triangulate(const RingSet& rings, TriangulateWorkspace& workspace,
                              TriangleSink& sink);

}  // namespace dz
