// Working storage of the entities that need more than a few values at once:
// the vertices of a polyface mesh, the rows of a polygon mesh, a text
// decoded into code points, the vertices of an LWPOLYLINE held until its
// plane is known, a spline's control points. Made on first use, kept for the
// run's next entities; its size does not depend on the drawing.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <span>

#include "core/limits.h"
#include "geom/spline.h"
#include "geom/vec.h"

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

// Vertices of one LWPOLYLINE held until the end of the entity: its extrusion
// comes after its vertices, and its segments can be mapped only then. A
// longer one is written as it is read from here on (entities/lwpolyline.cpp).
inline constexpr int kMaxHeldVertices = 4096;

// One vertex: millimetres, untransformed; a width counts only while its flag
// is set. No initialisers, as for MeshPoint.
struct HeldVertex {
  double x;
  double y;
  double startWidth;
  double endWidth;
  double bulge;
  bool hasStartWidth;
  bool hasEndWidth;
};

// One SPLINE or HELIX as read: control points (x, y in millimetres), knots,
// weights and fit points (x, y, z in millimetres), and the workspace of the
// geometry functions.
struct SplineScratch {
  std::array<Vec2, kMaxSplineControlPoints> ControlPoints;
  std::array<double, kMaxSplineKnots> Knots;
  std::array<double, kMaxSplineControlPoints> Weights;
  std::array<Vec3, kMaxFitPoints> FitPoints;
  SplineWorkspace Workspace;
};

struct HatchScratch;  // entities/hatch.cpp: the rings and triangles of one hatch

struct EntityScratch {
  std::unique_ptr<MeshPoint[]> MeshVertices;  // kMaxMeshVertices
  std::unique_ptr<MeshPoint[]> PreviousRow;   // kMaxMeshVertices
  std::unique_ptr<MeshPoint[]> FirstRow;      // kMaxMeshVertices
  std::unique_ptr<char32_t[]> CodePoints;     // kValueBufferSize
  std::unique_ptr<HeldVertex[]> HeldVertices;  // kMaxHeldVertices
  std::unique_ptr<SplineScratch> Spline;       // made by the first spline
  std::unique_ptr<char32_t[]> MtextText;       // kMaxMtextLength: the lines of one MTEXT
  std::unique_ptr<HatchScratch, void (*)(HatchScratch*)> Hatch{nullptr, nullptr};
};

EntityScratch& Scratch(Conversion& run);
// The spline storage, made on first use.
SplineScratch& SplineStorage(Conversion& run);
// The lines of one MTEXT (entities/mtext_format.h), kMaxMtextLength code points.
std::span<char32_t> MtextStorage(Conversion& run);

}  // namespace dz
