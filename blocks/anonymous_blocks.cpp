// DIMENSION, ARC_DIMENSION and ACAD_TABLE in the modern reader: each is
// drawn by the anonymous block that its writer made of its lines, arrows and
// texts (2, "*D12" or "*T3", say), expanded like an INSERT of that block:
//   DIMENSION     at the origin, moved by its clone offset 12/22 when given
//                 (the block is in world coordinates, whatever the extrusion)
//   ACAD_TABLE    at its insertion point 10/20
// The entity's colour, line type and layer are what BYBLOCK and layer "0"
// mean inside, as for an INSERT. A dimension or table without its block is
// skipped and reported (undefined block); its definition points are not
// drawn (the points of the block on the layer DEFPOINTS are not drawn
// either, as every point there).
#include <cstring>

#include "blocks/block_store.h"
#include "blocks/insert.h"
#include "core/conversion.h"
#include "core/group_reader.h"
#include "core/group_table.h"
#include "core/layers.h"
#include "core/run_report.h"

namespace dz {
namespace {

void CheckBlockName(Conversion& run, FieldValue&, void*) {
  if (run.reader.ValueLineLength > kMaxTextLength)
    ReportError(run, Error::NameTooLong, GroupLines(run));
}

// The clone offset may be written more than once by some writers; the last
// one counts.
constexpr GroupField kDimensionFields[] = {{2, Take::Line, Need::Optional, CheckBlockName},
                                           {12, Take::Length, Need::Repeated},
                                           {22, Take::Length, Need::Repeated}};

// A table's own groups follow those of its block reference and may repeat
// their codes: the first name and insertion point count.
struct TableReference {
  bool nameSeen = false;
  char name[kMaxTextLength + 1] = {};
  std::size_t nameLength = 0;
  int32_t xLine = 0, yLine = 0;
  Point position;
};

TableReference& Of(void* context) {
  return *static_cast<TableReference*>(context);
}

void TakeTableName(Conversion& run, FieldValue&, void* context) {
  TableReference& t = Of(context);
  const GroupReader& r = run.reader;
  if (t.nameSeen) return;
  if (r.ValueLineLength > kMaxTextLength) ReportError(run, Error::NameTooLong, GroupLines(run));
  t.nameSeen = true;
  t.nameLength = static_cast<std::size_t>(r.ValueLineLength);
  std::memcpy(t.name, r.ValueLine, t.nameLength);
}

void TakeTableX(Conversion& run, FieldValue& value, void* context) {
  TableReference& t = Of(context);
  if (t.xLine == 0) {
    t.xLine = run.reader.LineCount;
    t.position.x = value.number;
  }
}

void TakeTableY(Conversion& run, FieldValue& value, void* context) {
  TableReference& t = Of(context);
  if (t.yLine == 0) {
    t.yLine = run.reader.LineCount;
    t.position.y = value.number;
  }
}

constexpr GroupField kTableFields[] = {{2, Take::Present, Need::Repeated, TakeTableName},
                                       {10, Take::Length, Need::Repeated, TakeTableX},
                                       {20, Take::Length, Need::Repeated, TakeTableY}};

// The block, if it is defined; otherwise the entity is reported.
void Expand(Conversion& run, std::string_view name, EntityAttributes& attributes,
            const ModernPlacement& placement) {
  if (name.empty() || !BlockDefined(run, name)) {
    MarkSkipped(run, SkipReason::UndefinedBlock);
    return;
  }
  ExpandModernBlock(run, name, attributes, placement);
}

}  // namespace

void ConvertDimension(Conversion& run) {
  EntityAttributes attributes;
  Groups g(kDimensionFields);
  if (!ReadEntityGroups(run, g, attributes)) return;
  ModernPlacement placement;
  placement.position = {g.Number(12, 0.0), g.Number(22, 0.0)};
  placement.inEntityPlane = false;
  Expand(run, g.text.View(), attributes, placement);
}

void ConvertAcadTable(Conversion& run) {
  EntityAttributes attributes;
  TableReference table;
  Groups g(kTableFields);
  g.context = &table;
  if (!ReadEntityGroups(run, g, attributes)) return;
  ModernPlacement placement;
  placement.position = table.position;
  Expand(run, {table.name, table.nameLength}, attributes, placement);
}

}  // namespace dz
