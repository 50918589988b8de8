// Working storage of the entities that need more than a few values at once:
// the vertices of a polyface mesh, the rows of a polygon mesh, a text
// decoded into code points. Made on first use, kept for the run's next
// entities; its size does not depend on the drawing.
#pragma once

#include <memory>

#include "core/limits.h"

namespace dz {

struct Conversion;

// Vertices of one polyface mesh, and vertices of one row of a polygon mesh
// (face vertex indexes and mesh counts are 16-bit numbers).
inline constexpr int kMaxMeshVertices = 32767;

// A point without initialisers, so that storage never used is never touched.
struct MeshPoint {
  double x;
  double y;
};

struct EntityScratch {
  std::unique_ptr<MeshPoint[]> MeshVertices;  // kMaxMeshVertices
  std::unique_ptr<MeshPoint[]> PreviousRow;   // kMaxMeshVertices
  std::unique_ptr<MeshPoint[]> FirstRow;      // kMaxMeshVertices
  std::unique_ptr<char32_t[]> CodePoints;     // kValueBufferSize
};

EntityScratch& Scratch(Conversion& run);

}  // namespace dz
