// POLYLINE with its VERTEX entities: one record per segment, a line or an
// elliptical arc, carrying the segment's mean width. The vertices stream
// through a ring of three slots, so a polyline may have any number of them.
#include <cmath>
#include <cstring>

#include "core/conversion.h"
#include "core/dispatch.h"
#include "core/group_reader.h"
#include "core/errors.h"
#include "entities/arc.h"
#include "entities/handlers.h"
#include "core/output.h"

namespace dz {
namespace {

// One vertex as read; lengths in millimetres. A value counts only while its
// flag is set: ReadVertex clears the flags, not the values.
struct VertexRecord {
  double X = 0.0;
  double Y = 0.0;
  double StartWidth = 0.0;
  double EndWidth = 0.0;
  double Bulge = 0.0;
  int16_t HasStartWidth = 0;
  int16_t HasEndWidth = 0;
  int16_t HasBulge = 0;
};

// The groups a VERTEX accepts once each, in the order of its seen-lines
// entries: 8, 10 and 20 are required; from 30 on they are not used. A
// vertex's own layer is not used either.
constexpr int16_t kVertexCodes[] = {8, 10, 20, 40, 41,  42,  30,  70, 50,
                                    6, 62, 38, 39, 210, 220, 230, 5};
constexpr int kVertexCodeCount = sizeof kVertexCodes / sizeof kVertexCodes[0];

// Reads the groups of the VERTEX whose code 0 group has just been read, up to
// and including the next code 0 group. True when that group is another
// VERTEX.
bool ReadVertex(Conversion& run, VertexRecord& v) {
  GroupReader& r = run.reader;
  int32_t seen[kVertexCodeCount];
  ClearSeenLines(seen, kVertexCodeCount);
  const int32_t firstLine = r.LineCount - 1;
  v.HasStartWidth = 0;
  v.HasEndWidth = 0;
  v.HasBulge = 0;

  for (;;) {
    ReadGroup(run);
    if (r.GroupCode == 0) {
      LookupKeyword(run);
      break;
    }
    int i = 0;
    while (i < kVertexCodeCount && kVertexCodes[i] != r.GroupCode) ++i;
    if (i == kVertexCodeCount) continue;
    MarkSeen(run, seen[i]);
    switch (r.GroupCode) {
      case 10:
        ParseDouble(run);
        v.X = r.DoubleValue * kUnitFactor;
        break;
      case 20:
        ParseDouble(run);
        v.Y = r.DoubleValue * kUnitFactor;
        break;
      case 40:
        ParseDouble(run);
        v.StartWidth = r.DoubleValue * kUnitFactor;
        v.HasStartWidth = 1;
        break;
      case 41:
        ParseDouble(run);
        v.EndWidth = r.DoubleValue * kUnitFactor;
        v.HasEndWidth = 1;
        break;
      case 42:
        ParseDouble(run);
        v.Bulge = r.DoubleValue;
        v.HasBulge = 1;
        break;
      default:
        break;
    }
  }

  if (!AllSeen(seen, 3)) ReportError(run, Error::IncompleteEntity, DefinitionLines(run, firstLine));
  return r.KeywordIndex == KwVERTEX;
}

// A width in millimetres as the record's hundredths of a millimetre,
// truncated toward zero. The field holds 0 to 65535: a negative width gives
// 0 and a wider one 65535, instead of a value that wraps around.
uint16_t LineWidthOf(double segmentWidth) {
  const double hundredths = std::trunc(100.0 * segmentWidth);
  if (!(hundredths > 0.0)) return 0;  // NaN included
  if (hundredths >= 65535.0) return 65535;
  return static_cast<uint16_t>(hundredths);
}

void WriteLineSegment(Conversion& run, const VertexRecord& p, const VertexRecord& q) {
  Point a{p.X, p.Y};
  Point b{q.X, q.Y};
  TransformPoint(a, a, run.transform.CurrentTransform);
  TransformPoint(b, b, run.transform.CurrentTransform);
  RecordBuffer& record = run.record;
  record.ObjectKind = KindLine;
  AddPoint(record, a.x, a.y);
  AddPoint(record, b.x, b.y);
  AppendRecord(run);
}

// The arc from p to q whose bulge (the tangent of a quarter of its included
// angle) p gives; a positive bulge turns counter-clockwise.
void WriteArcSegment(Conversion& run, const VertexRecord& p, const VertexRecord& q) {
  const double bulge = p.Bulge;
  const double dx = q.X - p.X;
  const double dy = q.Y - p.Y;
  const double mx = (q.X + p.X) * 0.5;
  const double my = (q.Y + p.Y) * 0.5;
  const double k = ((1.0 - bulge * bulge) / bulge) * 0.25;
  Point m{mx - k * dy, my + k * dx};
  // The squares, their sum and the root are taken in extended precision and
  // rounded to a double once at the end. The root of the sum rounded in plain
  // doubles can be one unit in the last place off (0.625 × 25.3995 would come
  // out as 15.874687499999999, and the angles with it), a library's hypot
  // differs between library versions, and extended precision cannot
  // overflow for any double coordinate.
  const long double rx = p.X - m.x;
  const long double ry = p.Y - m.y;
  const double radius = static_cast<double>(std::sqrt(rx * rx + ry * ry));
  Point a90{m.x, m.y + radius};
  Point a0{m.x + radius, m.y};
  Point from{p.X, p.Y};
  Point to{q.X, q.Y};
  const Transform& t = run.transform.CurrentTransform;
  TransformPoint(m, m, t);
  TransformPoint(from, from, t);
  TransformPoint(to, to, t);
  TransformPoint(a90, a90, t);
  TransformPoint(a0, a0, t);
  // The record's arc always runs towards increasing parameter angles.
  if (bulge < 0.0)
    WriteArcRecord(run, m, a90, a0, to, from);
  else
    WriteArcRecord(run, m, a90, a0, from, to);
}

}  // namespace

void ConvertPolyline(Conversion& run) {
  GroupReader& r = run.reader;
  EntityAttributes attributes;
  int32_t seen[4];  // 66 (required), 70, 40, 41
  ClearSeenLines(seen, 4);
  const int32_t firstLine = r.LineCount - 1;
  int16_t flags = 0;
  double defaultStartWidth = 0.0;
  double defaultEndWidth = 0.0;

  for (;;) {
    ReadGroup(run);
    if (r.GroupCode == 0) {
      LookupKeyword(run);
      break;
    }
    if (ReadCommonGroup(run, attributes)) continue;
    switch (r.GroupCode) {
      case 66:
        MarkSeen(run, seen[0]);
        ParseInt(run);
        if (r.IntValue != 1) ReportError(run, Error::IllegalValue, GroupLines(run));
        break;
      case 70:
        MarkSeen(run, seen[1]);
        ParseInt(run);
        flags = r.IntValue;
        break;
      case 40:
        MarkSeen(run, seen[2]);
        ParseDouble(run);
        defaultStartWidth = r.DoubleValue * kUnitFactor;
        break;
      case 41:
        MarkSeen(run, seen[3]);
        ParseDouble(run);
        defaultEndWidth = r.DoubleValue * kUnitFactor;
        break;
      default:
        break;
    }
  }

  if (attributes.LayerSeen == 0 || seen[0] == 0) ReportError(run, Error::IncompleteEntity, DefinitionLines(run, firstLine));
  const uint32_t color =
      ResolveColor(run, attributes.ColorNumber, attributes.ColorSeen, attributes.LayerIndex);
  const int16_t lineStyle =
      ResolveLineType(run, attributes.LineTypeName, attributes.LineTypeSeen, attributes.LayerIndex);
  // Only the closed bit counts: 3D polylines and meshes are read as plane
  // polylines.
  const bool closed = (flags & 1) != 0;
  if (r.KeywordIndex != KwVERTEX) ReportError(run, Error::IllegalValue, GroupLines(run));
  const int32_t polylineStart = firstLine;

  // Slot 2 keeps the first vertex for the closing segment; slots 0 and 1
  // take turns for the others. Segment k runs from vertex k to vertex k + 1.
  VertexRecord ring[3];
  int prev = 2;
  int cur = 1;
  bool first = true;
  enum { Reading, ClosingDue, Done } closing = Reading;
  bool more = ReadVertex(run, ring[2]);
  double segmentStartWidth = defaultStartWidth;
  double segmentEndWidth = defaultEndWidth;
  double segmentWidth = (segmentEndWidth + segmentStartWidth) * 0.5;

  while (closing != Done) {
    if (first && !more) {
      ReportError(run, Error::IncompleteEntity, DefinitionLines(run, polylineStart));
    }
    if (closing == Reading) more = ReadVertex(run, ring[cur]);
    // The first segment keeps the header's widths; every later one starts
    // with the previous end width unless its start vertex gives its own.
    if (!first) {
      const VertexRecord& v = ring[prev];
      segmentStartWidth = segmentEndWidth;
      if (v.HasStartWidth == 1) {
        segmentStartWidth = v.StartWidth;
        segmentEndWidth = v.StartWidth;
      }
      if (v.HasEndWidth == 1) segmentEndWidth = v.EndWidth;
      segmentWidth = (segmentEndWidth + segmentStartWidth) * 0.5;
    }
    first = false;

    BeginRecord(run);
    RecordBuffer& record = run.record;
    record.LayerIndex = static_cast<uint16_t>(attributes.LayerIndex);
    SetRecordColor(record, color);
    record.LineType = static_cast<uint16_t>(lineStyle);
    record.LineWidth = LineWidthOf(segmentWidth);
    if (ring[prev].HasBulge == 1 && ring[prev].Bulge != 0.0)
      WriteArcSegment(run, ring[prev], ring[cur]);
    else
      WriteLineSegment(run, ring[prev], ring[cur]);

    if (closing == ClosingDue) closing = Done;
    if (!more && closing == Reading) closing = closed ? ClosingDue : Done;
    if (closing != Reading) {
      prev = cur;  // the closing segment runs from the last vertex to the first
      cur = 2;
    } else {
      prev = (prev + 1) % 2;
      cur = (cur + 1) % 2;
    }
  }

  // The entity after the last vertex, normally SEQEND, is skipped whatever
  // its name.
  do ReadGroup(run);
  while (r.GroupCode != 0);
  LookupKeyword(run);
}

}  // namespace dz
