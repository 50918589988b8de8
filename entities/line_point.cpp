// LINE and POINT: one line record each; a point is a line of length zero.
#include "core/conversion.h"
#include "core/group_table.h"
#include "core/layers.h"
#include "core/modern_attributes.h"
#include "core/output.h"
#include "core/run_report.h"
#include "entities/handlers.h"
#include "entities/shape_records.h"

namespace dz {
namespace {

constexpr GroupField kLineFields[] = {{10, Take::Length, Need::Required},
                                      {20, Take::Length, Need::Required},
                                      {11, Take::Length, Need::Required},
                                      {21, Take::Length, Need::Required}};
// The modern reader also takes the end's Z (the start's is the common 30),
// which counts inside an insert that stands out of the XY plane.
constexpr GroupField kModernLineFields[] = {
    {10, Take::Length, Need::Required}, {20, Take::Length, Need::Required},
    {11, Take::Length, Need::Required}, {21, Take::Length, Need::Required},
    {31, Take::Length}};
// A POINT's 11 and 21, if any, are not its own.
constexpr GroupField kPointFields[] = {{10, Take::Length, Need::Required},
                                       {20, Take::Length, Need::Required}};

}  // namespace

// LINE and POINT are in world coordinates: their extrusion is not a plane.
void ConvertLine(Conversion& run) {
  EntityAttributes attributes;
  if (run.drawing.Modern) {
    Groups g(kModernLineFields);
    if (!ReadEntityGroups(run, g, attributes)) return;
    BeginRecord(run);
    ApplyCommonAttributes(run, attributes);
    WriteMappedLineRecord(run, MapWorldPoint(run, g.Number(10), g.Number(20), attributes.Elevation),
                          MapWorldPoint(run, g.Number(11), g.Number(21), g.Number(31, 0.0)));
    return;
  }
  Groups g(kLineFields);
  if (!ReadEntityGroups(run, g, attributes)) return;
  BeginRecord(run);
  ApplyCommonAttributes(run, attributes);
  WriteLineRecord(run, {g.Number(10), g.Number(20)}, {g.Number(11), g.Number(21)});
}

void ConvertPoint(Conversion& run) {
  EntityAttributes attributes;
  Groups g(kPointFields);
  if (!ReadEntityGroups(run, g, attributes)) return;
  // The points of dimensions (DEFPOINTS) are not drawn.
  if (run.drawing.Modern && OnDefpointsLayer(run, attributes)) {
    MarkNotDrawn(run, NotDrawnReason::Defpoints);
    return;
  }
  BeginRecord(run);
  ApplyCommonAttributes(run, attributes);
  if (run.drawing.Modern) {
    const Point at = MapWorldPoint(run, g.Number(10), g.Number(20), attributes.Elevation);
    WriteMappedLineRecord(run, at, at);
    return;
  }
  const Point at{g.Number(10), g.Number(20)};
  WriteLineRecord(run, at, at);
}

}  // namespace dz
