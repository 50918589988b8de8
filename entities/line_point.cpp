// LINE and POINT: one line record each; a point is a line of length zero.
#include "core/conversion.h"
#include "core/group_table.h"
#include "core/layers.h"
#include "core/output.h"
#include "entities/handlers.h"

namespace dz {
namespace {

constexpr GroupField kLineFields[] = {
    {10, Take::Length, Need::Required}, {20, Take::Length, Need::Required},
    {11, Take::Length, Need::Required}, {21, Take::Length, Need::Required}};
// A POINT's 11 and 21, if any, are not its own.
constexpr GroupField kPointFields[] = {{10, Take::Length, Need::Required},
                                       {20, Take::Length, Need::Required}};

void WriteLineRecord(Conversion& run, EntityAttributes& attributes, Point start, Point end) {
  BeginRecord(run);
  ApplyCommonAttributes(run, attributes);
  TransformPoint(start, start, run.transform.CurrentTransform);
  TransformPoint(end, end, run.transform.CurrentTransform);
  RecordBuffer& record = run.record;
  record.ObjectKind = KindLine;
  AddPoint(record, start.x, start.y);
  AddPoint(record, end.x, end.y);
  AppendRecord(run);
}

}  // namespace

void ConvertLine(Conversion& run) {
  EntityAttributes attributes;
  Groups g(kLineFields);
  ReadEntityGroups(run, g, attributes);
  WriteLineRecord(run, attributes, {g.Number(10), g.Number(20)}, {g.Number(11), g.Number(21)});
}

void ConvertPoint(Conversion& run) {
  EntityAttributes attributes;
  Groups g(kPointFields);
  ReadEntityGroups(run, g, attributes);
  const Point at{g.Number(10), g.Number(20)};
  WriteLineRecord(run, attributes, at, at);
}

}  // namespace dz
