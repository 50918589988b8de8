// POLYLINE in the modern reader. The flags (70) say what it is:
//   a 2D polyline     segments as in the R12 reader, lines and bulged arcs
//                     with widths, in the plane of its extrusion; each
//                     segment takes its start vertex's widths (40, 41) or the
//                     header's, and the lineweight where it has no width
//   8 a 3D polyline   straight segments between the vertices' X and Y
//   16 a polygon mesh the edges of its M × N grid (71, 72 vertices; closed
//                     in M with 1, in N with 32), as line records; a mesh
//                     fitted to a smooth surface (4, with a surface type 75)
//                     has its surface vertices after its control net, on a
//                     grid of 73 × 74
//   64 a polyface     the visible edges of its faces (vertices flagged 128
//                     and 64 are points, 128 alone faces with 71-74 indexes
//                     from 1, negative for an invisible edge)
// Spline frame vertices (vertex flag 16) are the control points of a fitted
// curve, not points on it: they are skipped. Memory does not grow with the
// number of vertices, except for a polyface, whose faces may name any of its
// vertices: those are kept, up to kMaxMeshVertices (an index is a 16-bit
// number); a face naming one that is not there is Error 21.
#include <cmath>

#include "core/conversion.h"
#include "core/errors.h"
#include "core/group_reader.h"
#include "core/group_table.h"
#include "core/layers.h"
#include "core/modern_attributes.h"
#include "core/output.h"
#include "entities/entity_scratch.h"
#include "entities/polyline_segments.h"
#include "entities/shape_records.h"

namespace dz {
namespace {

constexpr int16_t kClosed = 1;
constexpr int16_t kSmoothSurface = 4;
constexpr int16_t k3dPolyline = 8;
constexpr int16_t kPolygonMesh = 16;
constexpr int16_t kClosedN = 32;
constexpr int16_t kPolyface = 64;
constexpr int16_t kSplineFrameVertex = 16;
constexpr int16_t kMeshVertex = 64;
constexpr int16_t kFaceVertex = 128;

// 66 (vertices follow) is obsolete and not required.
constexpr GroupField kHeaderFields[] = {{66, Take::Int},    {70, Take::Int}, {40, Take::Length},
                                        {41, Take::Length}, {71, Take::Int}, {72, Take::Int},
                                        {73, Take::Int},    {74, Take::Int}, {75, Take::Int}};

constexpr GroupField kVertexFields[] = {{10, Take::Length, Need::Required},
                                        {20, Take::Length, Need::Required},
                                        {40, Take::Length},
                                        {41, Take::Length},
                                        {42, Take::Double},
                                        {70, Take::Int},
                                        {71, Take::Int},
                                        {72, Take::Int},
                                        {73, Take::Int},
                                        {74, Take::Int}};

struct Vertex {
  Point at;
  double startWidth = 0.0;
  double endWidth = 0.0;
  bool hasStartWidth = false;
  bool hasEndWidth = false;
  double bulge = 0.0;
  int16_t flags = 0;
  int16_t index[4] = {};
  int32_t line = 0;  // the line of its code 0 group
};

// Reads the VERTEX whose code 0 group has just been read; true when another
// VERTEX follows.
bool ReadVertex(Conversion& run, Vertex& v) {
  v.line = run.reader.LineCount;
  Groups g(kVertexFields);
  ReadDefinitionGroups(run, g, Error::IncompleteEntity);
  v.at = {g.Number(10), g.Number(20)};
  v.hasStartWidth = g.Seen(40);
  v.startWidth = g.Number(40, 0.0);
  v.hasEndWidth = g.Seen(41);
  v.endWidth = g.Number(41, 0.0);
  v.bulge = g.Number(42, 0.0);
  v.flags = g.Int(70);
  for (int16_t i = 0; i < 4; ++i) v.index[i] = g.Int(static_cast<int16_t>(71 + i));
  return run.reader.KeywordIndex == KwVERTEX;
}

// The entity after the vertices: a SEQEND is the polyline's own.
void SkipSequenceEnd(Conversion& run) {
  if (run.reader.KeywordIndex == KwSEQEND) SkipEntity(run);
}

void SkipVertices(Conversion& run) {
  while (run.reader.KeywordIndex == KwVERTEX) SkipEntity(run);
  SkipSequenceEnd(run);
}

struct Polyline {
  ResolvedAttributes attributes;
  double defaultStartWidth = 0.0;
  double defaultEndWidth = 0.0;
  bool flat = true;  // a 2D polyline: bulges and widths count
};

void WriteEdge(Conversion& run, const Polyline& p, Point from, Point to) {
  BeginSegmentRecord(run, p.attributes, 0.0);
  WriteLineRecord(run, from, to);
}

void WriteSegment(Conversion& run, const Polyline& p, const Vertex& from, const Vertex& to) {
  if (!p.flat) {
    WriteEdge(run, p, from.at, to.at);
    return;
  }
  const double start = from.hasStartWidth ? from.startWidth : p.defaultStartWidth;
  const double end = from.hasEndWidth ? from.endWidth : p.defaultEndWidth;
  WritePolylineSegment(run, p.attributes, from.at, to.at, from.bulge, start, end);
}

void ConvertSegments(Conversion& run, const Polyline& p, bool closed, int32_t start) {
  Vertex first, previous, v;
  int count = 0;
  for (bool more = true; more;) {
    more = ReadVertex(run, v);
    if (v.flags & kSplineFrameVertex) continue;
    if (count == 0)
      first = v;
    else
      WriteSegment(run, p, previous, v);
    previous = v;
    ++count;
  }
  if (count == 1) ReportError(run, Error::IncompleteEntity, DefinitionLines(run, start));
  if (closed && count >= 2) WriteSegment(run, p, previous, first);
}

void ConvertMesh(Conversion& run, const Polyline& p, int16_t flags, int m, int n, At counts) {
  if (m < 1 || n < 1) ReportError(run, Error::IllegalValue, counts);
  EntityScratch& s = Scratch(run);
  const long total = static_cast<long>(m) * n;
  long k = 0;
  MeshPoint rowStart{0.0, 0.0}, previousInRow{0.0, 0.0};
  Vertex v;
  for (bool more = true; more;) {
    more = ReadVertex(run, v);
    if ((v.flags & kSplineFrameVertex) || k >= total) continue;
    const long i = k / n;
    const std::size_t j = static_cast<std::size_t>(k % n);
    const Point at = v.at;
    if (j > 0) WriteEdge(run, p, {previousInRow.x, previousInRow.y}, at);
    if (i > 0) WriteEdge(run, p, {s.PreviousRow[j].x, s.PreviousRow[j].y}, at);
    if (j == 0) rowStart = {at.x, at.y};
    if (i == 0) s.FirstRow[j] = {at.x, at.y};
    // Closing edges of a grid two wide would run along the edges it has.
    if ((flags & kClosedN) && n > 2 && j == static_cast<std::size_t>(n - 1))
      WriteEdge(run, p, at, {rowStart.x, rowStart.y});
    if ((flags & kClosed) && m > 2 && i == m - 1)
      WriteEdge(run, p, at, {s.FirstRow[j].x, s.FirstRow[j].y});
    s.PreviousRow[j] = {at.x, at.y};
    previousInRow = {at.x, at.y};
    ++k;
  }
}

void ConvertPolyface(Conversion& run, const Polyline& p) {
  EntityScratch& s = Scratch(run);
  int count = 0;
  Vertex v;
  for (bool more = true; more;) {
    more = ReadVertex(run, v);
    if (!(v.flags & kFaceVertex)) continue;
    if (v.flags & kMeshVertex) {
      if (count >= kMaxMeshVertices) ReportError(run, Error::IllegalValue, Line(v.line));
      s.MeshVertices[static_cast<std::size_t>(count++)] = {v.at.x, v.at.y};
      continue;
    }
    int16_t face[4];
    int corners = 0;
    for (int16_t index : v.index)
      if (index != 0) face[corners++] = index;
    for (int c = 0; c < corners; ++c) {
      const int a = std::abs(face[c]);
      if (a > count) ReportError(run, Error::IllegalValue, Line(v.line));
    }
    // A face of two corners is one edge.
    const int edges = corners == 2 ? 1 : corners;
    for (int c = 0; c < edges; ++c) {
      const int16_t a = face[c];
      const int16_t b = face[(c + 1) % corners];
      if (a < 0) continue;  // an invisible edge
      const MeshPoint& from = s.MeshVertices[static_cast<std::size_t>(a - 1)];
      const MeshPoint& to = s.MeshVertices[static_cast<std::size_t>(std::abs(b) - 1)];
      WriteEdge(run, p, {from.x, from.y}, {to.x, to.y});
    }
  }
}

}  // namespace

void ConvertModernPolyline(Conversion& run) {
  GroupReader& r = run.reader;
  const int32_t start = r.LineCount - 1;
  EntityAttributes attributes;
  Groups g(kHeaderFields);
  if (!ReadEntityGroups(run, g, attributes)) {
    SkipVertices(run);
    return;
  }
  const int16_t flags = g.Int(70);
  Polyline p;
  p.attributes = ResolveModernAttributes(run, attributes);
  p.defaultStartWidth = g.Number(40, 0.0);
  p.defaultEndWidth = g.Number(41, 0.0);
  p.flat = (flags & (k3dPolyline | kPolygonMesh | kPolyface)) == 0;
  if (r.KeywordIndex != KwVERTEX) ReportError(run, Error::IllegalValue, GroupLines(run));
  // 3D polylines and meshes are in world coordinates; a 2D polyline lies in
  // the plane of its extrusion, at the elevation of its 30.
  if (p.flat) ApplyEntityPlane(run, attributes);

  if (flags & kPolyface)
    ConvertPolyface(run, p);
  else if ((flags & kPolygonMesh) && (flags & kSmoothSurface) && g.Int(75) != 0)
    ConvertMesh(run, p, flags, g.Int(73), g.Int(74), Line(g.Seen(74) ? g.LineOf(74) : start));
  else if (flags & kPolygonMesh)
    ConvertMesh(run, p, flags, g.Int(71), g.Int(72), Line(g.Seen(72) ? g.LineOf(72) : start));
  else
    ConvertSegments(run, p, (flags & kClosed) != 0, start);
  SkipSequenceEnd(run);
}

}  // namespace dz
