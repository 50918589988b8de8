// POLYLINE with its VERTEX entities: one record per segment, a line or an
// elliptical arc, carrying the segment's mean width. The vertices stream
// through a ring of three slots, so a polyline may have any number of them.
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#include "core/conversion.h"
#include "core/decoded_groups.h"
#include "core/errors.h"
#include "core/group_reader.h"
#include "core/group_table.h"
#include "core/layers.h"
#include "core/output.h"
#include "entities/handlers.h"
#include "entities/polyline_segments.h"
#include "entities/shape_records.h"

namespace dz {
namespace {

// One vertex as read; lengths in millimetres. A value counts only while its
// flag is set.
struct VertexRecord {
  double X = 0.0;
  double Y = 0.0;
  double StartWidth = 0.0;
  double EndWidth = 0.0;
  double Bulge = 0.0;
  bool HasStartWidth = false;
  bool HasEndWidth = false;
  bool HasBulge = false;
};

// The header: 66 (vertices follow) is required and must be 1; of the flags
// only the closed bit counts, so 3D polylines and meshes are read as plane
// polylines.
void RequireVerticesFollow(Conversion& run, FieldValue& value, void*) {
  if (value.integer != 1) ReportError(run, Error::IllegalValue, GroupLines(run));
}
constexpr GroupField kPolylineFields[] = {{66, Take::Int, Need::Required, RequireVerticesFollow},
                                          {70, Take::Int},
                                          {40, Take::Length},
                                          {41, Take::Length}};

// The groups a VERTEX accepts once each: 8, 10 and 20 are required; from
// 30 on they are not used, nor is a vertex's own layer.
constexpr GroupField kVertexFields[] = {{8, Take::Present, Need::Required},
                                        {10, Take::Length, Need::Required},
                                        {20, Take::Length, Need::Required},
                                        {40, Take::Length},
                                        {41, Take::Length},
                                        {42, Take::Double},
                                        {30, Take::Present},
                                        {70, Take::Present},
                                        {50, Take::Present},
                                        {6, Take::Present},
                                        {62, Take::Present},
                                        {38, Take::Present},
                                        {39, Take::Present},
                                        {210, Take::Present},
                                        {220, Take::Present},
                                        {230, Take::Present},
                                        {5, Take::Present}};

// Reads the groups of the VERTEX whose code 0 group has just been read, up to
// and including the next code 0 group. True when that group is another
// VERTEX.
bool ReadVertex(Conversion& run, VertexRecord& v) {
  Groups g(kVertexFields);
  ReadDefinitionGroups(run, g, Error::IncompleteEntity);
  const FieldValue& startWidth = g.values[IndexOf(kVertexFields, 40)];
  const FieldValue& endWidth = g.values[IndexOf(kVertexFields, 41)];
  const FieldValue& bulge = g.values[IndexOf(kVertexFields, 42)];
  v.X = g.values[IndexOf(kVertexFields, 10)].number;
  v.Y = g.values[IndexOf(kVertexFields, 20)].number;
  v.HasStartWidth = startWidth.line != 0;
  v.StartWidth = startWidth.number;
  v.HasEndWidth = endWidth.line != 0;
  v.EndWidth = endWidth.number;
  v.HasBulge = bulge.line != 0;
  v.Bulge = bulge.number;
  return run.reader.KeywordIndex == KwVERTEX;
}

// A vertex as a later copy takes it: with the index after the code 0 group
// that ended it, where reading it would have left the reader.
struct KeptVertex {
  VertexRecord Vertex;
  uint32_t End = 0;
};
static_assert(std::is_trivially_copyable_v<KeptVertex>, "kept vertices are copied as bytes");

// Where a polyline's vertices come from: read one by one, or, for a later
// copy of a polyline in a decoded block, from what its first copy read of
// them (kept once the polyline's vertices ended without a fault, within the
// block budget).
class VertexSource {
 public:
  explicit VertexSource(Conversion& run) : run_(run), start_(HandlerMemoStart(run)) {
    if (start_ < 0) return;
    if (const HandlerMemo* memo = FindHandlerMemo(run)) {
      kept_ = reinterpret_cast<const KeptVertex*>(memo->Bytes.data());
      count_ = memo->Bytes.size() / sizeof(KeptVertex);
      end_ = memo->End;
      return;
    }
    room_ = HandlerMemoRoom(run) / sizeof(KeptVertex);
  }

  // The next vertex; true when another VERTEX follows it.
  bool Read(VertexRecord& v) {
    if (kept_) {
      const KeptVertex& k = kept_[next_++];
      v = k.Vertex;
      if (next_ < count_) {
        PassGroups(run_, k.End);
        return true;
      }
      SkipToMemoEnd(run_, end_);  // on at the entity after the last vertex
      return false;
    }
    return ReadAndKeep(v);
  }

  // What the first copy read, for a later copy: its vertices (none when
  // they are read) and the index of the code 0 group after the last one.
  const KeptVertex* Kept() const { return kept_; }
  std::size_t KeptCount() const { return kept_ ? count_ : 0; }
  uint32_t KeptEnd() const { return end_; }

  // After the last vertex of a polyline: the vertices are kept for the next
  // copy.
  void Finish() {
    if (start_ >= 0 && !kept_)
      (void)KeepHandlerMemo(run_, static_cast<uint32_t>(start_), read_.data(),
                            read_.size() * sizeof(KeptVertex));
  }

 private:
  // The vertex read from its groups, and kept for the later copies while
  // the budget has room. Out of line, so that taking a kept vertex stays
  // small.
  [[gnu::noinline]] bool ReadAndKeep(VertexRecord& v) {
    bool more;
    {
      struct Keeping {
        bool& flag;
        ~Keeping() { flag = false; }
      } keeping{run_.reader.HandlerKeeping};
      keeping.flag = start_ >= 0;
      more = ReadVertex(run_, v);
    }
    if (start_ >= 0) {
      if (read_.size() < room_) {
        read_.push_back({v, run_.reader.State.ReplayNext});
      } else {
        start_ = -1;  // more than the budget holds: nothing is kept
        read_ = {};
      }
    }
    return more;
  }

  Conversion& run_;
  int64_t start_;
  const KeptVertex* kept_ = nullptr;
  std::size_t count_ = 0;
  std::size_t next_ = 0;
  uint32_t end_ = 0;
  std::size_t room_ = 0;
  std::vector<KeptVertex> read_;
};

}  // namespace

uint16_t LineWidthOf(double segmentWidth) {
  // The usual segment has no width: nothing to round.
  if (!(segmentWidth > 0.0)) return 0;  // NaN included
  const double hundredths = std::trunc(100.0 * segmentWidth);
  if (!(hundredths > 0.0)) return 0;  // NaN included
  if (hundredths >= 65535.0) return 65535;
  return static_cast<uint16_t>(hundredths);
}

void WriteBulgeSegment(Conversion& run, Point from, Point to, double bulge) {
  const double dx = to.x - from.x;
  const double dy = to.y - from.y;
  const double mx = (to.x + from.x) * 0.5;
  const double my = (to.y + from.y) * 0.5;
  const double k = ((1.0 - bulge * bulge) / bulge) * 0.25;
  Point m{mx - k * dy, my + k * dx};
  // The squares, their sum and the root are taken in extended precision and
  // rounded to a double once at the end. The root of the sum rounded in plain
  // doubles can be one unit in the last place off (0.625 × 25.3995 would come
  // out as 15.874687499999999, and the angles with it), a library's hypot
  // differs between library versions, and extended precision cannot
  // overflow for any double coordinate.
  const long double rx = static_cast<long double>(from.x - m.x);
  const long double ry = static_cast<long double>(from.y - m.y);
  const double radius = static_cast<double>(std::sqrt(rx * rx + ry * ry));
  Point a90{m.x, m.y + radius};
  Point a0{m.x + radius, m.y};
  // The record's arc always runs towards increasing parameter angles.
  if (bulge < 0.0)
    WriteArcRecord(run, m, a90, a0, to, from);
  else
    WriteArcRecord(run, m, a90, a0, from, to);
}

void ConvertPolyline(Conversion& run) {
  if (run.drawing.Modern) {
    ConvertModernPolyline(run);
    return;
  }
  GroupReader& r = run.reader;
  const int32_t polylineStart = r.LineCount - 1;
  EntityAttributes attributes;
  Groups g(kPolylineFields);
  (void)ReadEntityGroups(run, g, attributes);  // the R12 reader draws everything
  const int16_t flags = g.Int(70);
  const double defaultStartWidth = g.Number(40, 0.0);
  const double defaultEndWidth = g.Number(41, 0.0);

  const uint32_t color =
      ResolveColor(run, attributes.ColorNumber, attributes.ColorSeen, attributes.LayerIndex);
  const int16_t lineStyle =
      ResolveLineType(run, attributes.LineTypeName, attributes.LineTypeSeen, attributes.LayerIndex);
  const bool closed = (flags & 1) != 0;
  if (r.KeywordIndex != KwVERTEX) ReportError(run, Error::IllegalValue, GroupLines(run));

  double segmentStartWidth = defaultStartWidth;
  double segmentEndWidth = defaultEndWidth;
  double segmentWidth = (segmentEndWidth + segmentStartWidth) * 0.5;
  // The first segment keeps the header's widths; every later one starts
  // with the previous end width unless its start vertex gives its own.
  auto takeWidths = [&](const VertexRecord& start) {
    segmentStartWidth = segmentEndWidth;
    if (start.HasStartWidth) {
      segmentStartWidth = start.StartWidth;
      segmentEndWidth = start.StartWidth;
    }
    if (start.HasEndWidth) segmentEndWidth = start.EndWidth;
    segmentWidth = (segmentEndWidth + segmentStartWidth) * 0.5;
  };
  auto writeSegment = [&](const VertexRecord& from, const VertexRecord& to) {
    BeginRecord(run);
    RecordBuffer& record = run.record;
    record.LayerIndex = static_cast<uint16_t>(attributes.LayerIndex);
    SetRecordColor(record, color);
    record.LineType = static_cast<uint16_t>(lineStyle);
    record.LineWidth = LineWidthOf(segmentWidth);
    if (from.HasBulge && from.Bulge != 0.0)
      WriteBulgeSegment(run, {from.X, from.Y}, {to.X, to.Y}, from.Bulge);
    else
      WriteLineRecord(run, {from.X, from.Y}, {to.X, to.Y});
  };

  VertexSource vertices(run);
  if (vertices.KeptCount() >= 2) {
    // A later copy: the vertices as the first copy read them. The reader
    // moves on as reading each vertex would have left it, before the
    // segment that ends at that vertex, as below.
    const KeptVertex* kept = vertices.Kept();
    const std::size_t n = vertices.KeptCount();
    PassGroups(run, kept[0].End);
    for (std::size_t i = 1; i < n; ++i) {
      if (i + 1 < n)
        PassGroups(run, kept[i].End);
      else
        SkipToMemoEnd(run, vertices.KeptEnd());  // on at the entity after the last vertex
      if (i > 1) takeWidths(kept[i - 1].Vertex);
      writeSegment(kept[i - 1].Vertex, kept[i].Vertex);
    }
    if (closed) {
      takeWidths(kept[n - 1].Vertex);
      writeSegment(kept[n - 1].Vertex, kept[0].Vertex);
    }
  } else {
    // Slot 2 keeps the first vertex for the closing segment; slots 0 and 1
    // take turns for the others. Segment k runs from vertex k to vertex k + 1.
    VertexRecord ring[3];
    int prev = 2;
    int cur = 1;
    bool first = true;
    enum { Reading, ClosingDue, Done } closing = Reading;
    bool more = vertices.Read(ring[2]);
    while (closing != Done) {
      if (first && !more) {
        ReportError(run, Error::IncompleteEntity, DefinitionLines(run, polylineStart));
      }
      if (closing == Reading) {
        more = vertices.Read(ring[cur]);
        if (!more) vertices.Finish();
      }
      if (!first) takeWidths(ring[prev]);
      first = false;
      writeSegment(ring[prev], ring[cur]);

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
  }

  // The entity after the last vertex, normally SEQEND, is skipped whatever
  // its name.
  do ReadGroup(run);
  while (r.GroupCode != 0);
  LookupKeyword(run);
}

}  // namespace dz
