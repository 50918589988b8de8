// LINE and POINT: one line record each; a point is a line of length zero.
#include "core/conversion.h"
#include "core/dispatch.h"
#include "core/group_reader.h"
#include "core/errors.h"
#include "entities/handlers.h"
#include "core/output.h"

namespace dz {
namespace {

// Reads the groups of a LINE (withEnd) or a POINT up to the next entity and
// writes its line record.
void ConvertLineRecord(Conversion& run, bool withEnd) {
  GroupReader& r = run.reader;
  EntityAttributes attributes;
  int32_t seen[4];  // 10, 20, 11, 21
  ClearSeenLines(seen, 4);
  const int32_t firstLine = r.LineCount - 1;
  Point start, end;

  for (;;) {
    ReadGroup(run);
    if (r.GroupCode == 0) {
      LookupKeyword(run);
      break;
    }
    if (ReadCommonGroup(run, attributes)) continue;
    double* target = nullptr;
    switch (r.GroupCode) {
      case 10: MarkSeen(run, seen[0]); target = &start.x; break;
      case 20: MarkSeen(run, seen[1]); target = &start.y; break;
      case 11: if (withEnd) { MarkSeen(run, seen[2]); target = &end.x; } break;
      case 21: if (withEnd) { MarkSeen(run, seen[3]); target = &end.y; } break;
      default: break;
    }
    if (target) {
      ParseDouble(run);
      *target = r.DoubleValue * kUnitFactor;
    }
  }

  if (attributes.LayerSeen == 0 || !AllSeen(seen, withEnd ? 4 : 2)) ReportError(run, Error::IncompleteEntity, DefinitionLines(run, firstLine));

  BeginRecord(run);
  ApplyCommonAttributes(run, attributes);
  TransformPoint(start, start, run.transform.CurrentTransform);
  if (withEnd)
    TransformPoint(end, end, run.transform.CurrentTransform);
  else
    end = start;

  RecordBuffer& record = run.record;
  record.ObjectKind = KindLine;
  AddPoint(record, start.x, start.y);
  AddPoint(record, end.x, end.y);
  AppendRecord(run);
}

}  // namespace

void ConvertLine(Conversion& run) { ConvertLineRecord(run, true); }

void ConvertPoint(Conversion& run) { ConvertLineRecord(run, false); }

}  // namespace dz
