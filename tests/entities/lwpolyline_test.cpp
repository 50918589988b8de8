// LWPOLYLINE: the segments of a POLYLINE through the same writer, in the
// plane that its extrusion (after the vertices) gives, vertex by vertex.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/limits.h"
#include "entities/entity_scratch.h"
#include "support/blocks_support.h"
#include "support/entities_support.h"
#include "support/modern_support.h"

namespace dz::test {
namespace {

constexpr double kF = kUnitFactor;

struct V {
  std::string x, y;
  std::vector<Group> more;  // 40, 41, 42
};

// An LWPOLYLINE as writers lay it out: the header, the vertices, then the
// extrusion.
std::vector<Group> Lw(const std::vector<Group>& header, const std::vector<V>& vertices,
                      const std::vector<Group>& after = {}) {
  std::vector<Group> g = {{0, "LWPOLYLINE"},     {5, "2B"},
                          {100, "AcDbEntity"},   {8, "0"},
                          {100, "AcDbPolyline"}, {90, std::to_string(vertices.size())}};
  g.insert(g.end(), header.begin(), header.end());
  for (const V& v : vertices) {
    g.insert(g.end(), {{10, v.x}, {20, v.y}});
    g.insert(g.end(), v.more.begin(), v.more.end());
  }
  g.insert(g.end(), after.begin(), after.end());
  return g;
}

// The same polyline as a modern POLYLINE with VERTEX entities.
std::vector<Group> Polyline(const std::vector<Group>& header, const std::vector<V>& vertices,
                            const std::vector<Group>& after = {}) {
  std::vector<Group> g = {{0, "POLYLINE"}, {8, "0"}, {66, "1"}, {10, "0"}, {20, "0"}};
  g.insert(g.end(), header.begin(), header.end());
  bool elevation = false;
  for (const Group& h : header) elevation = elevation || h.code == 30;
  if (!elevation) g.push_back({30, "0"});
  g.insert(g.end(), after.begin(), after.end());
  for (const V& v : vertices) {
    g.insert(g.end(), {{0, "VERTEX"}, {8, "0"}, {10, v.x}, {20, v.y}});
    g.insert(g.end(), v.more.begin(), v.more.end());
  }
  g.insert(g.end(), {{0, "SEQEND"}, {8, "0"}});
  return g;
}

RunResult ConvertModern(const std::vector<Group>& entities, const std::vector<Group>& blocks = {}) {
  return Convert(ModernDxf({.blocks = blocks, .entities = entities}), {.inMemory = true});
}

std::vector<std::string> RecordBytes(const std::vector<Group>& entities) {
  const RunResult r = ConvertModern(entities);
  EXPECT_TRUE(r.ok) << (r.messages.empty() ? "" : r.messages.back());
  return Records(r.zrg);
}

TEST(LwPolyline, RecordBytesOfABulgedSegment) {
  // (0, 0) to (1, 0) with bulge -0.5 (clockwise), width 2 from 40 and 41:
  // centre (0.5, -0.375) × 25.3995, radius 0.625 × 25.3995, the arc from
  // the end point to the start point, parameters 0.6435 and 2.4981.
  const std::vector<std::string> records =
      RecordBytes(Lw({}, {{"0", "0", {{40, "2"}, {41, "2"}, {42, "-0.5"}}}, {"1", "0", {}}}));
  ASSERT_EQ(records.size(), 1u);
  const std::string golden = FromHex(
      "00 00 00 00 00 00 00 00 00 00 00 00 c6 00 00 00 5a 00"
      "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
      "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
      "00 00 00 00 00 00 15 00 00 00 00 00 00 00 00 00 00 00"
      "00 00 00 00 00 00 00 00 01 00 00 00 00 00 02 00 d7 13"
      "00 00 83 c0 ca a1 45 66 29 40 62 10 58 39 b4 0c 23 c0"
      "00 00 83 c0 ca a1 45 66 29 40 84 c0 ca a1 45 66 19 40"
      "00 00 94 18 04 56 0e 93 3c 40 62 10 58 39 b4 0c 23 c0"
      "00 00 83 c0 ca a1 45 66 39 40 00 00 00 00 00 00 00 00"
      "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
      "10 80 e1 9e 26 a3 8f 97 e4 3f 60 85 7a 6b 17 fc 03 40");
  EXPECT_EQ(Hex(records[0]), Hex(golden));
  const ZrgRecord r = Fields(records[0]);
  EXPECT_EQ(r.LineWidth, static_cast<uint16_t>(100 * 2 * kF));
  EXPECT_DOUBLE_EQ(r.Entries[0].Y, -0.375 * kF);  // the centre
}

// A POLYLINE and an LWPOLYLINE of the same vertices, bulges and widths give
// the same records, byte for byte.
TEST(LwPolyline, TheSegmentsOfTheSamePolyline) {
  struct Case {
    const char* name;
    std::vector<Group> lwHeader, polyHeader;
    std::vector<V> vertices;
    std::vector<Group> after;  // extrusion
  };
  const std::vector<V> bulged = {{"0", "0", {{42, "0.5"}}},
                                 {"3", "0", {}},
                                 {"3", "2", {{42, "-1"}}},
                                 {"0", "2", {{42, "2.5"}}}};
  const std::vector<V> widths = {{"0", "0", {{40, "1"}, {41, "3"}}},
                                 {"3", "0", {{40, "0"}, {41, "0"}, {42, "0.3"}}},
                                 {"3", "2", {{40, "2"}, {41, "2"}}},
                                 {"0", "2", {{42, "-0.2"}}}};
  const Case cases[] = {
      {"open, bulges", {}, {}, bulged, {}},
      {"closed, bulges: the closing segment takes the last vertex's",
       {{70, "1"}},
       {{70, "1"}},
       bulged,
       {}},
      {"closed, widths per vertex", {{70, "129"}}, {{70, "1"}}, widths, {}},
      {"the lineweight where there is no width", {{370, "50"}}, {{370, "50"}}, bulged, {}},
      {"mirrored plane", {{70, "1"}}, {{70, "1"}}, bulged, {{210, "0"}, {220, "0"}, {230, "-1"}}},
      {"tilted plane at an elevation",
       {{38, "4"}},
       {{30, "4"}},
       widths,
       {{210, "0.3"}, {220, "-0.4"}, {230, "0.8"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> lw = RecordBytes(Lw(c.lwHeader, c.vertices, c.after));
    const std::vector<std::string> poly = RecordBytes(Polyline(c.polyHeader, c.vertices, c.after));
    ASSERT_EQ(lw.size(), poly.size());
    for (std::size_t i = 0; i < lw.size(); ++i) EXPECT_EQ(Hex(lw[i]), Hex(poly[i])) << i;
  }
}

TEST(LwPolyline, ConstantWidth) {
  // 43 is the width of every segment without its own 40 and 41.
  const RunResult r =
      ConvertModern(Lw({{43, "2"}, {370, "35"}},
                       {{"0", "0", {}}, {"1", "0", {{40, "4"}, {41, "4"}}}, {"2", "0", {}}}));
  ASSERT_TRUE(r.ok);
  const std::vector<ZrgRecord> records = RecordsOf(r.zrg);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].LineWidth, static_cast<uint16_t>(100 * 2 * kF));
  EXPECT_EQ(records[1].LineWidth, static_cast<uint16_t>(100 * 4 * kF));
}

TEST(LwPolyline, InABlockInsertedMirrored) {
  const RunResult r = ConvertModern(
      Join({Insert("B", "10", "0", {{41, "-1"}})}),
      Block("B", "0", "0", Lw({{70, "1"}}, {{"0", "0", {{42, "1"}}}, {"2", "0", {{42, "1"}}}})));
  ASSERT_TRUE(r.ok);
  const std::vector<ZrgRecord> records = RecordsOf(r.zrg);
  ASSERT_EQ(records.size(), 2u);
  for (const ZrgRecord& rec : records) {
    EXPECT_EQ(rec.ObjectKind, KindArc);
    EXPECT_DOUBLE_EQ(rec.Entries[0].X, 9 * kF);  // the circle's centre, mirrored about x = 10
  }
}

TEST(LwPolyline, Faults) {
  struct Case {
    const char* name;
    std::vector<Group> entity;
    Error error;
  };
  const Case cases[] = {
      {"one vertex", Lw({}, {{"0", "0", {}}}), Error::IncompleteEntity},
      {"no vertex", Lw({}, {}), Error::IncompleteEntity},
      {"a vertex without its 20",
       {{0, "LWPOLYLINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {10, "1"}, {10, "2"}, {20, "0"}},
       Error::IncompleteEntity},
      {"a bulge twice for one vertex", Lw({}, {{"0", "0", {{42, "1"}, {42, "1"}}}, {"1", "0", {}}}),
       Error::GroupTwice},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectSkippedFault(c.entity, c.error);
  }
}

// Past kMaxHeldVertices the segments are written as the vertices come: in
// the plane of an extrusion given before them, or in the world plane (and
// counted as approximated) when a different one follows.
TEST(LwPolyline, ALongPolylineIsWrittenAsItIsRead) {
  const std::size_t held = kMaxHeldVertices;
  const std::size_t n = held + 100;
  std::vector<V> vertices;
  for (std::size_t i = 0; i < n; ++i)
    vertices.push_back({std::to_string(i), std::to_string(i % 2), {}});
  const std::vector<Group> mirrored = {{210, "0"}, {220, "0"}, {230, "-1"}};
  struct Case {
    const char* name;
    std::vector<Group> header, after;
    double sign;
    bool approximated;
  };
  const Case cases[] = {{"world plane", {}, {}, 1.0, false},
                        {"extrusion first", mirrored, {}, -1.0, false},
                        {"extrusion after", {}, mirrored, 1.0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Group> header = c.header;
    header.push_back({70, "1"});
    const RunResult r = ConvertModern(Lw(header, vertices, c.after));
    ASSERT_TRUE(r.ok);
    const std::vector<ZrgRecord> records = RecordsOf(r.zrg);
    ASSERT_EQ(records.size(), n);  // closed
    for (std::size_t i : {std::size_t{0}, held - 1, held, n - 2}) {
      EXPECT_DOUBLE_EQ(records[i].Entries[0].X, c.sign * static_cast<double>(i) * kF) << i;
      EXPECT_DOUBLE_EQ(records[i].Entries[1].X, c.sign * static_cast<double>(i + 1) * kF) << i;
    }
    EXPECT_DOUBLE_EQ(records[n - 1].Entries[1].X, 0.0);  // back to the first
    EXPECT_EQ(r.report->Types[0].Approximated, c.approximated ? 1u : 0u);
    EXPECT_EQ(r.report->Types[0].Converted, c.approximated ? 0u : 1u);
  }
}

TEST(LwPolyline, TheR12ReaderSkipsIt) {
  const RunResult r = Convert(
      EntitiesOnly(Join({Lw({}, {{"0", "0", {}}, {"1", "0", {}}}), Line("0", "0", "1", "1")})),
      {.inMemory = true});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(RecordsOf(r.zrg).size(), 1u);
  ASSERT_EQ(r.report->TypeCount, 2);
  EXPECT_EQ(std::string(r.report->Types[0].Name), "LWPOLYLINE");
  EXPECT_EQ(r.report->Types[0].Skipped[static_cast<int>(SkipReason::Unsupported)], 1u);
}

}  // namespace
}  // namespace dz::test
