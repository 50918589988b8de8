// The segments of the modern reader's 2D polylines, POLYLINE and LWPOLYLINE.
#include "entities/polyline_segments.h"

#include "core/conversion.h"
#include "core/modern_attributes.h"
#include "core/output.h"
#include "entities/shape_records.h"

namespace dz {

void BeginSegmentRecord(Conversion& run, const ResolvedAttributes& attributes, double width) {
  BeginRecord(run);
  RecordBuffer& record = run.record;
  record.LayerIndex = attributes.Layer;
  SetRecordColor(record, attributes.Color);
  record.LineType = static_cast<uint16_t>(attributes.LineStyle);
  record.LineWidth = width > 0.0 ? LineWidthOf(width) : attributes.LineWidth;
}

void WritePolylineSegment(Conversion& run, const ResolvedAttributes& attributes, Point from,
                          Point to, double bulge, double startWidth, double endWidth) {
  BeginSegmentRecord(run, attributes, (startWidth + endWidth) * 0.5);
  if (bulge != 0.0)
    WriteBulgeSegment(run, from, to, bulge);
  else
    WriteLineRecord(run, from, to);
}

}  // namespace dz
