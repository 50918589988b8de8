#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "convert/convert_file.h"
#include "core/limits.h"
#include "entities/polyline_segments.h"
#include "geom/angles.h"
#include "geom/transform.h"
#include "platform/files/files.h"
#include "support/arcs_support.h"
#include "support/forwarding_files.h"
#include "support/test_support.h"

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's allocator keeps its own count.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace dz::test {
namespace {

constexpr uint8_t kPoint = 0x00;
constexpr uint8_t kParams = 0x10;
constexpr uint8_t kLast = 0x80;
constexpr double U = kUnitFactor;

using Groups = std::vector<Group>;

// A POLYLINE with the given header groups, one VERTEX on layer 0 per entry of
// vertices, and the given tail (SEQEND unless told otherwise).
Groups Polyline(const Groups& header, const std::vector<Groups>& vertices,
                const Groups& tail = {{0, "SEQEND"}}) {
  Groups all = {{0, "POLYLINE"}};
  all.insert(all.end(), header.begin(), header.end());
  for (const Groups& v : vertices) {
    all.push_back({0, "VERTEX"});
    all.push_back({8, "0"});
    all.insert(all.end(), v.begin(), v.end());
  }
  all.insert(all.end(), tail.begin(), tail.end());
  return all;
}

const Groups kOpen = {{8, "0"}, {66, "1"}};
const Groups kClosed = {{8, "0"}, {66, "1"}, {70, "1"}};

std::vector<std::string> PolylineRecords(const Groups& entities) {
  RunResult r = Convert(EntitiesOnly(entities));
  EXPECT_TRUE(r.ok) << (r.messages.empty() ? "" : r.messages[0]);
  return Records(r.zrg);
}

std::string Line(double x0, double y0, double x1, double y1, uint16_t width = 0) {
  return RecordBytes({.kind = 1, .lineWidth = width},
                     {{kPoint, 0, x0, y0}, {kPoint, kLast, x1, y1}});
}

void ExpectRecords(const std::vector<std::string>& actual,
                   const std::vector<std::string>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    SCOPED_TRACE("record " + std::to_string(i));
    EXPECT_EQ(FirstDifference(actual[i], expected[i]), "");
  }
}

TEST(ConvertPolyline, OpenAndClosedStraightSegments) {
  const std::vector<Groups> vertices = {
      {{10, "0"}, {20, "0"}}, {{10, "1"}, {20, "0"}}, {{10, "1"}, {20, "1"}}};
  ExpectRecords(PolylineRecords(Polyline(kOpen, vertices)), {Line(0, 0, U, 0), Line(U, 0, U, U)});
  ExpectRecords(PolylineRecords(Polyline(kClosed, vertices)),
                {Line(0, 0, U, 0), Line(U, 0, U, U), Line(U, U, 0, 0)});
  // Two vertices, closed: there and back.
  ExpectRecords(PolylineRecords(Polyline(kClosed, {vertices[0], vertices[1]})),
                {Line(0, 0, U, 0), Line(U, 0, 0, 0)});
}

TEST(ConvertPolyline, BulgedSegments) {
  struct Case {
    const char* bulge;
    std::vector<PairEntry> entries;
  };
  const Case cases[] = {
      // Centre (0.5, 0.375), radius 0.625 in drawing units; the arc passes
      // below the chord.
      {"0.5",
       {{kPoint, 0, 12.69975, 9.5248125},
        {kPoint, 0, 12.69975, 25.3995},
        {kPoint, 0, 28.574437500000002, 9.5248125},
        {kPoint, 0, 0.0, 0.0},
        {kPoint, 0, 25.3995, 0.0},
        {kParams, kLast, 3.7850937623830774, 5.639684198386302}}},
      // Clockwise: the record runs from the end vertex back to the start.
      {"-0.5",
       {{kPoint, 0, 12.69975, -9.5248125},
        {kPoint, 0, 12.69975, 6.349875000000001},
        {kPoint, 0, 28.574437500000002, -9.5248125},
        {kPoint, 0, 25.3995, 0.0},
        {kPoint, 0, 0.0, 0.0},
        {kParams, kLast, 0.6435011087932844, 2.498091544796509}}},
      // A half circle about the middle of the chord.
      {"1",
       {{kPoint, 0, 12.69975, 0.0},
        {kPoint, 0, 12.69975, 12.69975},
        {kPoint, 0, 25.3995, 0.0},
        {kPoint, 0, 0.0, 0.0},
        {kPoint, 0, 25.3995, 0.0},
        // The end's coefficient on the A90 axis is −0.0, and atan2 keeps the sign.
        {kParams, kLast, kPi, -0.0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("bulge ") + c.bulge);
    ExpectRecords(PolylineRecords(Polyline(
                      kOpen, {{{10, "0"}, {20, "0"}, {42, c.bulge}}, {{10, "1"}, {20, "0"}}})),
                  {RecordBytes({.kind = 21, .lineWidth = 0}, c.entries)});
  }
}

TEST(ConvertPolyline, BulgeOfTheLastVertexBendsTheClosingSegment) {
  const std::vector<std::string> records = PolylineRecords(
      Polyline(kClosed, {{{10, "0"}, {20, "0"}, {42, "0"}},  // a bulge of 0 is straight
                         {{10, "1"}, {20, "0"}},
                         {{10, "1"}, {20, "1"}},
                         {{10, "0"}, {20, "1"}, {42, "1"}}}));
  ExpectRecords(records, {Line(0, 0, U, 0), Line(U, 0, U, U), Line(U, U, 0, U),
                          RecordBytes({.kind = 21, .lineWidth = 0},
                                      {{kPoint, 0, 0.0, 12.69975},
                                       {kPoint, 0, 0.0, 25.3995},
                                       {kPoint, 0, 12.69975, 12.69975},
                                       {kPoint, 0, 0.0, 25.3995},
                                       {kPoint, 0, 0.0, 0.0},
                                       {kParams, kLast, kPi / 2, 4.71238898038469}})});
}

TEST(ConvertPolyline, BulgeOfAReusedSlotIsNotKept) {
  // Vertex 4 takes the slot of vertex 2, whose bulge must not come back.
  const std::vector<std::string> records =
      PolylineRecords(Polyline(kOpen, {{{10, "0"}, {20, "0"}},
                                       {{10, "1"}, {20, "0"}, {42, "1"}},
                                       {{10, "2"}, {20, "0"}},
                                       {{10, "3"}, {20, "0"}},
                                       {{10, "4"}, {20, "0"}}}));
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(Fields(records[0]).ObjectKind, 1);
  EXPECT_EQ(Fields(records[1]).ObjectKind, 21);
  EXPECT_EQ(Fields(records[2]).ObjectKind, 1);
  EXPECT_EQ(Fields(records[3]).ObjectKind, 1);
}

TEST(ConvertPolyline, SegmentWidths) {
  struct Case {
    const char* what;
    Groups header;
    std::vector<Groups> widths;  // extra groups of vertices 1 to 4
    std::vector<uint16_t> lineWidths;
  };
  const Case cases[] = {
      {"none", kOpen, {{}, {}, {}, {}}, {0, 0, 0}},
      // 76.1985 mm, then 101.598 mm: each start width carries the previous
      // end width over.
      {"header defaults",
       {{8, "0"}, {66, "1"}, {40, "2"}, {41, "4"}},
       {{}, {}, {}, {}},
       {7619, 10159, 10159}},
      {"the first vertex's own widths are never used",
       kOpen,
       {{{40, "5"}, {41, "6"}}, {}, {}, {}},
       {0, 0, 0}},
      {"a start width alone makes the segment constant",
       {{8, "0"}, {66, "1"}, {41, "4"}},
       {{}, {{40, "3"}}, {}, {}},
       {5079, 7619, 7619}},
      // Vertex 4 takes the slot of vertex 2: its width must not come back.
      {"widths of a reused slot",
       {{8, "0"}, {66, "1"}, {41, "4"}},
       {{}, {{40, "3"}}, {{41, "1"}}, {}, {}},
       {5079, 7619, 5079, 2539}},
      {"an end width alone starts from the carried width",
       {{8, "0"}, {66, "1"}, {40, "4"}, {41, "4"}},
       {{}, {{41, "5"}}, {{40, "1"}, {41, "2"}}, {}, {}},
       {10159, 11429, 3809, 5079}},
      // The field holds 0 to 65535: no wrap-around.
      {"negative", {{8, "0"}, {66, "1"}, {40, "-1"}, {41, "-1"}}, {{}, {}}, {0}},
      {"wider than the field",
       {{8, "0"}, {66, "1"}, {40, "1000"}, {41, "1000"}},
       {{}, {}},
       {65535}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Groups> vertices;
    for (std::size_t i = 0; i < c.widths.size(); ++i) {
      Groups v = {{10, std::to_string(i)}, {20, "0"}};
      v.insert(v.end(), c.widths[i].begin(), c.widths[i].end());
      vertices.push_back(v);
    }
    const std::vector<std::string> records = PolylineRecords(Polyline(c.header, vertices));
    ASSERT_EQ(records.size(), c.lineWidths.size());
    for (std::size_t i = 0; i < records.size(); ++i)
      EXPECT_EQ(Fields(records[i]).LineWidth, c.lineWidths[i]) << i;
  }
}

// A segment's width in hundredths, cut off, within 0 to 65535.
TEST(ConvertPolyline, LineWidthInHundredths) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const struct {
    double width;
    uint16_t hundredths;
  } cases[] = {
      {0.0, 0},
      {-0.0, 0},
      {-1.0, 0},
      {0.004, 0},
      {0.01, 1},
      {0.0199, 1},
      {1.0, 100},
      {655.345, 65534},
      {1e300, 65535},
      {kInf, 65535},
      {-kInf, 0},
      {std::numeric_limits<double>::quiet_NaN(), 0},
      {std::numeric_limits<double>::denorm_min(), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(LineWidthOf(c.width), c.hundredths) << c.width;
}

TEST(ConvertPolyline, ClosingSegmentTakesTheLastVertexWidths) {
  const std::vector<std::string> records =
      PolylineRecords(Polyline(kClosed, {{{10, "0"}, {20, "0"}},
                                         {{10, "1"}, {20, "0"}, {40, "1"}},
                                         {{10, "1"}, {20, "1"}, {40, "2"}, {41, "3"}}}));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(Fields(records[0]).LineWidth, 0);
  EXPECT_EQ(Fields(records[1]).LineWidth, 2539);  // 25.3995 mm
  EXPECT_EQ(Fields(records[2]).LineWidth, 6349);  // (50.799 + 76.1985) / 2 mm
}

TEST(ConvertPolyline, AttributesOnEverySegment) {
  const std::vector<std::string> records = PolylineRecords(Polyline(
      {{62, "5"}, {8, "NOT_IN_TABLE"}, {6, "hidden"}, {66, "1"}, {70, "8"}},
      {{{10, "0"}, {20, "0"}, {42, "1"}}, {{10, "1"}, {20, "0"}}, {{10, "2"}, {20, "0"}}}));
  ASSERT_EQ(records.size(), 2u);  // flag 8 (a 3D polyline) does not close it
  for (const std::string& record : records) {
    EXPECT_EQ(Fields(record).LayerIndex, 0);      // LayerIndex
    EXPECT_EQ(Fields(record).Color1, 0xFF0000u);  // blue in Color1 to Color3
    EXPECT_EQ(Fields(record).Color2, 0xFF0000u);
    EXPECT_EQ(Fields(record).Color3, 0xFF0000u);
    EXPECT_EQ(Fields(record).LineType, 4);       // LineType
    EXPECT_EQ(Fields(record).ObjectNumber, 0u);  // ObjectNumber outside blocks
  }
}

TEST(ConvertPolyline, IgnoredAndOnceOnlyGroups) {
  const Groups header = {{8, "0"},  {66, "1"},  {10, "0"},  {20, "0"},  {30, "0"}, {10, "0"},
                         {39, "1"}, {210, "0"}, {220, "0"}, {230, "1"}, {5, "1A"}, {71, "3"}};
  const std::vector<Groups> vertices = {{{30, "5"},
                                         {70, "8"},
                                         {50, "45"},
                                         {6, "DOT"},
                                         {62, "256"},
                                         {38, "1"},
                                         {39, "1"},
                                         {5, "1B"},
                                         {210, "0"},
                                         {220, "0"},
                                         {230, "1"},
                                         {71, "1"},
                                         {71, "2"},
                                         {10, "0"},
                                         {20, "0"}},
                                        {{10, "1"}, {20, "0"}, {70, "16"}}};
  ExpectRecords(PolylineRecords(Polyline(header, vertices)), {Line(0, 0, U, 0)});
}

TEST(ConvertPolyline, EntityAfterTheVerticesIsSkipped) {
  const std::vector<std::string> records =
      PolylineRecords(Polyline(kOpen, {{{10, "0"}, {20, "0"}}, {{10, "1"}, {20, "0"}}},
                               {{0, "LINE"},
                                {8, "0"},
                                {10, "5"},
                                {20, "5"},
                                {11, "6"},
                                {21, "6"},
                                {0, "POINT"},
                                {8, "0"},
                                {10, "2"},
                                {20, "3"}}));
  ExpectRecords(records, {Line(0, 0, U, 0), Line(2 * U, 3 * U, 2 * U, 3 * U, 25)});
}

// In a block placed with a mirror and unequal scales every point is mapped;
// the arc keeps its start and end and the angles of the unmapped arc.
TEST(ConvertPolyline, InsideTransformedBlock) {
  Transform t;
  Scale(t, 3.0, 0.5);
  MirrorY(t);
  Translate(t, 0.0, 10.0);
  const std::vector<std::string> records = RecordsInBlock(
      Polyline(
          kOpen,
          {{{10, "0"}, {20, "0"}, {42, "0.5"}}, {{10, "1"}, {20, "0"}}, {{10, "1"}, {20, "1"}}}),
      t);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(Fields(records[0]).ObjectNumber, 1u);
  EXPECT_EQ(Fields(records[1]).ObjectNumber, 2u);

  const Point arc[5] = {{12.69975, 9.5248125},
                        {12.69975, 25.3995},
                        {28.574437500000002, 9.5248125},
                        {0.0, 0.0},
                        {25.3995, 0.0}};
  ASSERT_EQ(Fields(records[0]).ObjectKind, 21);
  ExpectMappedArc(records[0], arc, t, 3.7850937623830774, 5.639684198386302);

  Point a{U, 0.0}, b{U, U};
  TransformPoint(a, a, t);
  TransformPoint(b, b, t);
  EXPECT_EQ(
      FirstDifference(records[1], RecordBytes({.kind = 1, .objectNumber = 2, .lineWidth = 0},
                                              {{kPoint, 0, a.x, a.y}, {kPoint, kLast, b.x, b.y}})),
      "");
}

struct ErrorCase {
  const char* what;
  Groups entities;
  const char* message;
};

TEST(ConvertPolyline, Errors) {
  const Groups v0 = {{10, "0"}, {20, "0"}};
  const Groups v1 = {{10, "1"}, {20, "0"}};
  // The POLYLINE's code 0 is line 5, its header groups from line 7 on; with
  // kOpen the first VERTEX is at line 11 and its groups from line 13 on.
  const ErrorCase cases[] = {
      {"header without 66", Polyline({{8, "0"}}, {v0, v1}),
       "Error 19:\nIncomplete entity definition\nin lines 5-8"},
      {"header without 8", Polyline({{66, "1"}, {70, "1"}}, {v0, v1}),
       "Error 19:\nIncomplete entity definition\nin lines 5-10"},
      {"66 other than 1", Polyline({{8, "0"}, {66, "0"}}, {v0, v1}),
       "Error 21:\nIllegal value in line 10"},
      {"no vertex", Polyline(kOpen, {}), "Error 21:\nIllegal value in line 12"},
      {"a single vertex", Polyline(kOpen, {v0}),
       "Error 19:\nIncomplete entity definition\nin lines 5-18"},
      {"a vertex without 20", Polyline(kOpen, {{{10, "0"}}, v1}),
       "Error 19:\nIncomplete entity definition\nin lines 11-16"},
      {"a later vertex without 8",
       Polyline(kOpen, {v0}, {{0, "VERTEX"}, {10, "1"}, {20, "1"}, {0, "SEQEND"}}),
       "Error 19:\nIncomplete entity definition\nin lines 19-24"},
      {"a vertex with 30 twice", Polyline(kOpen, {{{30, "0"}, {30, "1"}}, v1}),
       "Error 13:\nGroup appears twice\nat lines 15 and 17"},
      {"a vertex with its layer twice", Polyline(kOpen, {{{8, "0"}}, v1}),
       "Error 13:\nGroup appears twice\nat lines 13 and 15"},
      {"header 70 twice", Polyline({{8, "0"}, {70, "1"}, {66, "1"}, {70, "0"}}, {v0, v1}),
       "Error 13:\nGroup appears twice\nat lines 9 and 13"},
      {"header width no number", Polyline({{8, "0"}, {40, "wide"}}, {v0, v1}),
       "Error 5:\nNot a double value\nin line 10"},
      {"bulge no number", Polyline(kOpen, {{{42, "round"}}, v1}),
       "Error 5:\nNot a double value\nin line 16"},
      {"flags no integer", Polyline({{8, "0"}, {70, "closed"}}, {v0, v1}),
       "Error 4:\nNot an integer value\nin line 10"},
      {"66 no integer", Polyline({{8, "0"}, {66, "yes"}}, {v0, v1}),
       "Error 4:\nNot an integer value\nin line 10"},
      // The colour is checked before the entity after the header.
      {"colour 256", Polyline({{8, "0"}, {62, "256"}, {66, "1"}}, {}),
       "Error 12:\nIllegal layer color\nin line 10"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_REPORT(Convert(EntitiesOnly(c.entities)), c.message);
  }
}

// Bytes of heap in use right now.
std::size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;  // large blocks are mapped on their own
#endif
}

// The real files, except that the drawing to convert is made up while it is
// read: an open POLYLINE of VertexCount vertices (i, i mod 3). The heap in use
// is noted when vertex 10 000 and vertex VertexCount − 10 000 are made, well
// after the converter's buffers are in place (it reads ahead by one buffer).
class GeneratedPolyline : public ForwardingFiles {
 public:
  static constexpr int VertexCount = 100000;
  static constexpr FileHandle Handle = 1 << 28;

  explicit GeneratedPolyline(std::string source) : source_(std::move(source)) {
    pending_.reserve(256);
  }

  FileHandle OpenRead(const char* path) override {
    if (source_ != path) return ForwardingFiles::OpenRead(path);
    pending_ = "  0\nSECTION\n  2\nENTITIES\n  0\nPOLYLINE\n  8\n0\n 66\n1\n";
    return Handle;
  }
  long Read(FileHandle file, void* buffer, std::size_t size) override {
    if (file != Handle) return ForwardingFiles::Read(file, buffer, size);
    std::size_t filled = 0;
    char* out = static_cast<char*>(buffer);
    while (filled < size) {
      if (taken_ == pending_.size() && !Next()) break;
      const std::size_t n = std::min(size - filled, pending_.size() - taken_);
      std::memcpy(out + filled, pending_.data() + taken_, n);
      taken_ += n;
      filled += n;
    }
    return static_cast<long>(filled);
  }
  bool Rewind(FileHandle file) override { return file != Handle && ForwardingFiles::Rewind(file); }
  bool Close(FileHandle file) override { return file == Handle || ForwardingFiles::Close(file); }
  bool Exists(const char* path) override {
    return source_ == path || ForwardingFiles::Exists(path);
  }
  bool SameFile(const char* a, const char* b) override {
    return source_ != a && source_ != b && ForwardingFiles::SameFile(a, b);
  }

  std::size_t heapEarly = 0;
  std::size_t heapLate = 0;

 private:
  // The text of the next vertex, or of the end of the drawing.
  bool Next() {
    pending_.clear();
    taken_ = 0;
    if (vertex_ > VertexCount) return false;
    if (vertex_ == 10000) heapEarly = HeapInUse();
    if (vertex_ == VertexCount - 10000) heapLate = HeapInUse();
    char text[96];
    if (vertex_ < VertexCount)
      std::snprintf(text, sizeof text, "  0\nVERTEX\n  8\n0\n 10\n%d\n 20\n%d\n", vertex_,
                    vertex_ % 3);
    else
      std::snprintf(text, sizeof text, "  0\nSEQEND\n  0\nENDSEC\n  0\nEOF\n");
    pending_ = text;
    ++vertex_;
    return true;
  }

  std::string source_;
  std::string pending_;
  std::size_t taken_ = 0;
  int vertex_ = 0;
};

// Messages are recorded; the line counter, kept alive every 32 lines, is not.
class MessageHooks : public RecordingHooks {
 public:
  void KeepCounterAlive(int32_t) override {}
};

TEST(ConvertPolyline, HundredThousandVerticesInConstantMemory) {
  ScratchDir dir;
  const std::string source = dir.File("LONG.DXF");
  const std::string target = dir.File("LONG.ZRG");
  GeneratedPolyline files(source);
  MessageHooks hooks;
  auto run = std::make_unique<Conversion>(hooks, files);
  SetRunPaths(*run, source.c_str(), target.c_str());
  ASSERT_TRUE(ConvertFile(*run)) << (hooks.messages.empty() ? "" : hooks.messages[0]);

  // Nothing grows with the vertices read: 80 000 vertices kept anywhere
  // would take more than a megabyte.
  ASSERT_NE(files.heapLate, 0u);
  EXPECT_LT(files.heapLate, files.heapEarly + 16 * 1024);

  const std::string zrg = ReadFile(target);
  const int segments = GeneratedPolyline::VertexCount - 1;
  ASSERT_EQ(zrg.size(), 796u + 126u * segments);
  EXPECT_EQ(U32At(zrg, 24), zrg.size());  // FileLength
  for (int k : {0, 1, 2, 50000, segments - 1}) {
    SCOPED_TRACE(k);
    const std::string record = zrg.substr(796 + 126 * static_cast<std::size_t>(k), 126);
    EXPECT_EQ(FirstDifference(record, Line(k * U, (k % 3) * U, (k + 1) * U, ((k + 1) % 3) * U)),
              "");
  }
}

}  // namespace
}  // namespace dz::test
