// SOLID and TRACE: one filled four-corner polygon each. The two entities have
// the same groups and give the same record.
#include "core/conversion.h"
#include "core/group_table.h"
#include "core/layers.h"
#include "core/modern_attributes.h"
#include "core/output.h"
#include "entities/handlers.h"

namespace dz {
namespace {

// The x and y groups of corners 1 to 4: 10/20, 11/21, 12/22, 13/23. A SOLID
// or TRACE without its fourth corner is incomplete, too.
constexpr GroupField kFilledFields[] = {
    {10, Take::Length, Need::Required}, {20, Take::Length, Need::Required},
    {11, Take::Length, Need::Required}, {21, Take::Length, Need::Required},
    {12, Take::Length, Need::Required}, {22, Take::Length, Need::Required},
    {13, Take::Length, Need::Required}, {23, Take::Length, Need::Required}};

// The modern reader takes a SOLID or TRACE of three corners: its fourth is
// its third.
constexpr GroupField kModernFilledFields[] = {{10, Take::Length, Need::Required},
                                              {20, Take::Length, Need::Required},
                                              {11, Take::Length, Need::Required},
                                              {21, Take::Length, Need::Required},
                                              {12, Take::Length, Need::Required},
                                              {22, Take::Length, Need::Required},
                                              {13, Take::Length},
                                              {23, Take::Length}};

template <std::size_t N>
bool ReadCorners(Conversion& run, const GroupField (&fields)[N], EntityAttributes& attributes,
                 Point (&corners)[4]) {
  Groups g(fields);
  if (!ReadEntityGroups(run, g, attributes)) return false;
  for (int16_t i = 0; i < 3; ++i)
    corners[i] = {g.Number(static_cast<int16_t>(10 + i)), g.Number(static_cast<int16_t>(20 + i))};
  corners[3] = {g.Number(13, corners[2].x), g.Number(23, corners[2].y)};
  return true;
}

void ConvertFilledRecord(Conversion& run) {
  EntityAttributes attributes;
  Point corners[4];
  if (run.drawing.Modern) {
    if (!ReadCorners(run, kModernFilledFields, attributes, corners)) return;
    ApplyEntityPlane(run, attributes);
  } else {
    (void)ReadCorners(run, kFilledFields, attributes, corners);
  }

  BeginRecord(run);
  ApplyCommonAttributes(run, attributes);
  const Transform& m = run.transform.CurrentTransform;
  for (Point& p : corners) TransformPoint(p, p, m);

  RecordBuffer& record = run.record;
  record.ObjectKind = KindFilled;
  record.OutlineMode = 0;
  record.FillMode = 2;
  // Corners 3 and 4 run the same way as 1 and 2, so the outline is 1, 2, 4, 3.
  AppendPairRecord<4>(run, {corners[0].x, corners[0].y, corners[1].x, corners[1].y, corners[3].x,
                            corners[3].y, corners[2].x, corners[2].y});
}

}  // namespace

void ConvertSolid(Conversion& run) {
  ConvertFilledRecord(run);
}

void ConvertTrace(Conversion& run) {
  ConvertFilledRecord(run);
}

}  // namespace dz
