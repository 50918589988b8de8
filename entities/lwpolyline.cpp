// LWPOLYLINE: a 2D polyline in one entity, its vertices as repeated groups
// (10/20, then the vertex's 40, 41 and 42). It gives the segments of a
// POLYLINE, through the same writer: a line per straight segment, an
// elliptical arc per bulged one, each with the mean of its start vertex's
// widths (40, 41, or the constant width 43) as its LineWidth, or the
// lineweight where it has none. 70 & 1 closes it; the vertex count 90 is only
// advisory, the thickness 39 is ignored, and the elevation 38 counts only
// for a tilted plane.
//
// The entity's extrusion (210/220/230) follows its vertices, so its segments
// can be mapped from its plane only at the end: up to kMaxHeldVertices
// vertices are held until then. A longer polyline is written as it is read
// from there on, in the plane known when the limit was met (the world plane
// unless the extrusion came first); if a different extrusion follows, the
// polyline stays in that plane and the report counts it as approximated.
// Memory does not grow with the number of vertices.
#include <cstdint>

#include "core/conversion.h"
#include "core/errors.h"
#include "core/group_reader.h"
#include "core/group_table.h"
#include "core/layers.h"
#include "core/modern_attributes.h"
#include "core/run_report.h"
#include "entities/entity_scratch.h"
#include "entities/handlers.h"
#include "entities/polyline_segments.h"
#include "geom/ocs.h"

namespace dz {
namespace {

constexpr int16_t kClosed = 1;

struct LwPolyline {
  EntityAttributes* attributes = nullptr;
  int32_t start = 0;  // the code line of the entity's code 0 group
  HeldVertex* held = nullptr;
  int heldCount = 0;
  bool hasConstantWidth = false;
  double constantWidth = 0.0;

  // The vertex being read: its 10 came, its other groups may follow. The
  // value lines of its 20, 40, 41 and 42 (0 while not read) refuse a repeat.
  HeldVertex pending{};
  bool hasPending = false;
  int32_t seen[4] = {};

  // Past kMaxHeldVertices: each vertex is written as it comes.
  bool streaming = false;
  bool drawn = true;
  bool planeApplied = false;
  ResolvedAttributes resolved;
  HeldVertex first{};
  HeldVertex previous{};
};

bool ExtrusionGiven(const EntityAttributes& a) {
  return a.ExtrusionSeen[0] != 0 || a.ExtrusionSeen[1] != 0 || a.ExtrusionSeen[2] != 0;
}

bool WorldPlane(const EntityAttributes& a) {
  return IsWorldExtrusion({a.Extrusion[0], a.Extrusion[1], a.Extrusion[2]});
}

void WriteSegment(Conversion& run, const LwPolyline& p, const HeldVertex& from,
                  const HeldVertex& to) {
  const double otherwise = p.hasConstantWidth ? p.constantWidth : 0.0;
  WritePolylineSegment(run, p.resolved, {from.x, from.y}, {to.x, to.y}, from.bulge,
                       from.hasStartWidth ? from.startWidth : otherwise,
                       from.hasEndWidth ? from.endWidth : otherwise);
}

// The entity's plane and attributes as far as they are known, and the
// segments of the vertices held so far.
void StartStreaming(Conversion& run, LwPolyline& p) {
  p.streaming = true;
  p.drawn = CheckEntityDrawn(run, *p.attributes);
  p.first = p.held[0];
  p.previous = p.held[p.heldCount - 1];
  if (!p.drawn) return;
  if (ExtrusionGiven(*p.attributes)) {
    ApplyEntityPlane(run, *p.attributes);
    p.planeApplied = true;
  }
  p.resolved = ResolveModernAttributes(run, *p.attributes);
  for (int i = 0; i + 1 < p.heldCount; ++i) WriteSegment(run, p, p.held[i], p.held[i + 1]);
}

// A vertex without its 20 is incomplete: the lines of the entity so far.
void FinishVertex(Conversion& run, LwPolyline& p) {
  if (!p.hasPending) return;
  if (p.seen[0] == 0) ReportError(run, Error::IncompleteEntity, DefinitionLines(run, p.start));
  p.hasPending = false;
  const HeldVertex& v = p.pending;
  if (!p.streaming) {
    if (p.heldCount < kMaxHeldVertices) {
      p.held[p.heldCount++] = v;
      return;
    }
    StartStreaming(run, p);
  }
  if (p.drawn) WriteSegment(run, p, p.previous, v);
  p.previous = v;
}

LwPolyline& Of(void* context) {
  return *static_cast<LwPolyline*>(context);
}

void OnX(Conversion& run, FieldValue& value, void* context) {
  LwPolyline& p = Of(context);
  FinishVertex(run, p);
  p.pending = HeldVertex{value.number, 0.0, 0.0, 0.0, 0.0, false, false};
  p.hasPending = true;
  for (int32_t& line : p.seen) line = 0;
}

// The groups of a vertex after its 10; before the first 10 they belong to
// no vertex and are passed over.
bool TakeVertexGroup(Conversion& run, LwPolyline& p, int slot) {
  if (!p.hasPending) return false;
  MarkSeen(run, p.seen[slot]);
  return true;
}

void OnY(Conversion& run, FieldValue& value, void* context) {
  LwPolyline& p = Of(context);
  if (!p.hasPending) ReportError(run, Error::IncompleteEntity, DefinitionLines(run, p.start));
  MarkSeen(run, p.seen[0]);
  p.pending.y = value.number;
}

void OnStartWidth(Conversion& run, FieldValue& value, void* context) {
  LwPolyline& p = Of(context);
  if (!TakeVertexGroup(run, p, 1)) return;
  p.pending.startWidth = value.number;
  p.pending.hasStartWidth = true;
}

void OnEndWidth(Conversion& run, FieldValue& value, void* context) {
  LwPolyline& p = Of(context);
  if (!TakeVertexGroup(run, p, 2)) return;
  p.pending.endWidth = value.number;
  p.pending.hasEndWidth = true;
}

void OnBulge(Conversion& run, FieldValue& value, void* context) {
  LwPolyline& p = Of(context);
  if (TakeVertexGroup(run, p, 3)) p.pending.bulge = value.number;
}

void OnConstantWidth(Conversion&, FieldValue& value, void* context) {
  LwPolyline& p = Of(context);
  p.hasConstantWidth = true;
  p.constantWidth = value.number;
}

constexpr GroupField kLwPolylineFields[] = {
    {90, Take::Present},
    {70, Take::Int},
    {43, Take::Length, Need::Optional, OnConstantWidth},
    {10, Take::Length, Need::Repeated, OnX},
    {20, Take::Length, Need::Repeated, OnY},
    {40, Take::Length, Need::Repeated, OnStartWidth},
    {41, Take::Length, Need::Repeated, OnEndWidth},
    {42, Take::Double, Need::Repeated, OnBulge}};

}  // namespace

void ConvertLwPolyline(Conversion& run) {
  EntityAttributes attributes;
  LwPolyline p;
  p.attributes = &attributes;
  p.start = run.reader.LineCount - 1;
  p.held = Scratch(run).HeldVertices.get();
  Groups g(kLwPolylineFields);
  g.context = &p;
  const bool drawn = ReadEntityGroups(run, g, attributes);
  FinishVertex(run, p);
  const bool closed = (g.Int(70) & kClosed) != 0;

  if (p.streaming) {
    if (!p.drawn || !drawn) return;
    if (closed) WriteSegment(run, p, p.previous, p.first);
    if (!p.planeApplied && !WorldPlane(attributes)) MarkApproximated(run);
    return;
  }
  if (!drawn) return;
  // Like a POLYLINE, one of fewer than two vertices is incomplete.
  if (p.heldCount < 2) ReportError(run, Error::IncompleteEntity, DefinitionLines(run, p.start));
  ApplyEntityPlane(run, attributes);
  p.resolved = ResolveModernAttributes(run, attributes);
  for (int i = 0; i + 1 < p.heldCount; ++i) WriteSegment(run, p, p.held[i], p.held[i + 1]);
  if (closed) WriteSegment(run, p, p.held[p.heldCount - 1], p.held[0]);
}

}  // namespace dz
