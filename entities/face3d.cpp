// 3DFACE: one line record per visible edge, the corners (10/20, 11/21,
// 12/22, 13/23, in world coordinates) projected onto the drawing's plane.
// Edge k runs from corner k to corner k + 1 (the fourth back to the first);
// bit k of the flags (70) makes it invisible. A face of three corners
// repeats its third, or leaves out its fourth; an edge whose corners
// coincide in the plane is no edge and gives no record. The R12 reader skips 3DFACE, as
// it always has.
#include <cstdint>

#include "core/conversion.h"
#include "core/dispatch.h"
#include "core/group_table.h"
#include "core/layers.h"
#include "core/modern_attributes.h"
#include "core/run_report.h"
#include "entities/handlers.h"
#include "entities/polyline_segments.h"
#include "entities/shape_records.h"

namespace dz {
namespace {

constexpr GroupField kFaceFields[] = {
    {10, Take::Length, Need::Required}, {20, Take::Length, Need::Required},
    {11, Take::Length, Need::Required}, {21, Take::Length, Need::Required},
    {12, Take::Length, Need::Required}, {22, Take::Length, Need::Required},
    {13, Take::Length},                 {23, Take::Length},
    {70, Take::Int}};

}  // namespace

void Convert3dFace(Conversion& run) {
  if (!run.drawing.Modern) {
    MarkSkipped(run, SkipReason::Unsupported);
    SkipEntity(run);
    return;
  }
  EntityAttributes attributes;
  Groups g(kFaceFields);
  if (!ReadEntityGroups(run, g, attributes)) return;
  Point corners[4];
  for (int16_t i = 0; i < 3; ++i)
    corners[i] = {g.Number(static_cast<int16_t>(10 + i)), g.Number(static_cast<int16_t>(20 + i))};
  corners[3] = {g.Number(13, corners[2].x), g.Number(23, corners[2].y)};
  const int16_t invisible = g.Int(70);

  const ResolvedAttributes resolved = ResolveModernAttributes(run, attributes);
  for (int k = 0; k < 4; ++k) {
    const Point& from = corners[k];
    const Point& to = corners[(k + 1) % 4];
    if ((invisible & (1 << k)) != 0 || (from.x == to.x && from.y == to.y)) continue;
    BeginSegmentRecord(run, resolved, 0.0);
    WriteLineRecord(run, from, to);
  }
}

}  // namespace dz
