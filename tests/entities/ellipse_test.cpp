// ELLIPSE: an ellipse record for the whole turn, an elliptical arc with its
// parameters carried over for a part of it, exact under any placement.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/limits.h"
#include "geom/angles.h"
#include "support/blocks_support.h"
#include "support/entities_support.h"
#include "support/modern_support.h"

namespace dz::test {
namespace {

constexpr double kF = kUnitFactor;

// An ELLIPSE at (cx, cy) with the major axis (mx, my) and the ratio, from
// parameter start to end, with more groups after.
std::vector<Group> Ellipse(const std::string& start, const std::string& end,
                           const std::vector<Group>& more = {}) {
  std::vector<Group> g = {
      {0, "ELLIPSE"}, {5, "3C"},   {100, "AcDbEntity"}, {8, "0"},  {100, "AcDbEllipse"},
      {10, "2"},      {20, "1"},   {30, "0"},           {11, "3"}, {21, "4"},
      {31, "0"},      {40, "0.5"}, {41, start},         {42, end}};
  g.insert(g.end(), more.begin(), more.end());
  return g;
}

RunResult ConvertModern(const std::vector<Group>& entities, const std::vector<Group>& blocks = {},
                        const std::string& version = "AC1015", ReadOptions read = {}) {
  return Convert(ModernDxf({.version = version, .blocks = blocks, .entities = entities}),
                 {.inMemory = true, .read = read});
}

ZrgRecord OneRecordOf(const std::vector<Group>& entities, const std::vector<Group>& blocks = {}) {
  const RunResult r = ConvertModern(entities, blocks);
  EXPECT_TRUE(r.ok) << (r.messages.empty() ? "" : r.messages.back());
  const std::vector<ZrgRecord> records = RecordsOf(r.zrg);
  EXPECT_EQ(records.size(), 1u);
  return records.empty() ? ZrgRecord{} : records[0];
}

// The point at parameter t of the ellipse the record's entries give.
struct Frame {
  double mx, my, ux, uy, vx, vy;
};
Frame FrameOf(const ZrgRecord& r) {
  const bool arc = r.ObjectKind == KindArc;
  const ZrgEntry& m = r.Entries[0];
  const ZrgEntry& a0 = r.Entries[arc ? 2 : 1];
  const ZrgEntry& a90 = r.Entries[arc ? 1 : 2];
  return {m.X, m.Y, a0.X - m.X, a0.Y - m.Y, a90.X - m.X, a90.Y - m.Y};
}

TEST(Ellipse, RecordBytes) {
  // Centre (2, 1), major axis (3, 4), ratio 0.5: minor axis (-2, 1.5), so
  // A0 = (5, 5) and A90 = (0, 2.5), times 25.3995.
  const RunResult whole = ConvertModern(Ellipse("0", "6.283185307179586"));
  ASSERT_TRUE(whole.ok);
  EXPECT_EQ(Hex(Records(whole.zrg).at(0)),
            Hex(FromHex("00 00 00 00 00 00 00 00 00 00 00 00 90 00 00 00 5a 00"
                        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
                        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
                        "00 00 00 00 00 00 14 00 00 00 00 00 00 00 00 00 00 00"
                        "00 00 00 00 00 00 00 00 01 00 00 00 00 00 02 00 19 00"
                        "00 00 83 c0 ca a1 45 66 49 40 83 c0 ca a1 45 66 39 40"
                        "00 00 a4 70 3d 0a d7 bf 5f 40 a4 70 3d 0a d7 bf 5f 40"
                        "00 80 00 00 00 00 00 00 00 00 a4 70 3d 0a d7 bf 4f 40")));
  // A quarter from parameter 0: A90, A0, the start A0 and the end A90.
  const RunResult part = ConvertModern(Ellipse("0", "1.5707963267948966"));
  ASSERT_TRUE(part.ok);
  EXPECT_EQ(Hex(Records(part.zrg).at(0)),
            Hex(FromHex("00 00 00 00 00 00 00 00 00 00 00 00 c6 00 00 00 5a 00"
                        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
                        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
                        "00 00 00 00 00 00 15 00 00 00 00 00 00 00 00 00 00 00"
                        "00 00 00 00 00 00 00 00 01 00 00 00 00 00 02 00 19 00"
                        "00 00 83 c0 ca a1 45 66 49 40 83 c0 ca a1 45 66 39 40"
                        "00 00 00 00 00 00 00 00 00 00 a4 70 3d 0a d7 bf 4f 40"
                        "00 00 a4 70 3d 0a d7 bf 5f 40 a4 70 3d 0a d7 bf 5f 40"
                        "00 00 a4 70 3d 0a d7 bf 5f 40 a4 70 3d 0a d7 bf 5f 40"
                        "00 00 00 00 00 00 00 00 00 3d a4 70 3d 0a d7 bf 4f 40"
                        "10 80 00 00 00 00 00 00 00 00 18 2d 44 54 fb 21 f9 3f")));
}

// Which record the parameters give, and the parameters as they stand.
TEST(Ellipse, Parameters) {
  struct Case {
    const char* name;
    std::string start, end;
    uint16_t kind;
  };
  const Case cases[] = {
      {"the whole turn", "0", "6.283185307179586", KindEllipse},
      {"2π written with eleven decimals", "0", "6.28318530718", KindEllipse},
      {"a turn from π", "3.141592653589793", "9.42477796076938", KindEllipse},
      {"70 % across parameter 0", "4.8", "2.398229715025710", KindArc},
      {"a small arc", "1", "1.25", KindArc},
      {"an end below the start by less than a turn", "6", "0.5", KindArc},
      {"no sweep: a dot", "2", "2", KindLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ZrgRecord r = OneRecordOf(Ellipse(c.start, c.end));
    ASSERT_EQ(r.ObjectKind, c.kind);
    const double start = std::stod(c.start), end = std::stod(c.end);
    if (c.kind == KindArc) {
      EXPECT_EQ(r.Entries[5].X, start);
      EXPECT_EQ(r.Entries[5].Y, end);
      // The start and end points are the ellipse's at those parameters.
      const Frame f = FrameOf(r);
      for (auto [t, e] : {std::pair{start, std::size_t{3}}, std::pair{end, std::size_t{4}}}) {
        EXPECT_NEAR(r.Entries[e].X, f.mx + std::cos(t) * f.ux + std::sin(t) * f.vx, 1e-9);
        EXPECT_NEAR(r.Entries[e].Y, f.my + std::cos(t) * f.uy + std::sin(t) * f.vy, 1e-9);
      }
    }
    if (c.kind == KindLine) {
      // P(2) = M + cos 2 · major + sin 2 · minor.
      EXPECT_DOUBLE_EQ(r.Entries[0].X, (2 + std::cos(2.0) * 3 + std::sin(2.0) * -2) * kF);
      EXPECT_EQ(r.Entries[0].X, r.Entries[1].X);
    }
  }
}

// The minor axis is the ratio times the extrusion × the major axis.
TEST(Ellipse, TheExtrusionTurnsTheMinorAxis) {
  struct Case {
    const char* name;
    std::vector<Group> extrusion;
    double vx, vy;  // the minor axis, drawing units
  };
  const Case cases[] = {
      {"+Z", {}, -2.0, 1.5},
      {"-Z", {{210, "0"}, {220, "0"}, {230, "-1"}}, 2.0, -1.5},
      // Tilted: N = (0.8, 0, 0.6) and the major axis (3, 4, -4) in its plane.
      {"tilted",
       {{210, "0.8"}, {220, "0"}, {230, "0.6"}},
       0.5 * (0 * -4 - 0.6 * 4),
       0.5 * (0.6 * 3 - 0.8 * -4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Group> e = Ellipse("0", "6.283185307179586", c.extrusion);
    if (!c.extrusion.empty() && c.extrusion[0].value == "0.8") e[10].value = "-4";  // 31
    const Frame f = FrameOf(OneRecordOf(e));
    EXPECT_NEAR(f.ux, 3 * kF, 1e-9);
    EXPECT_NEAR(f.uy, 4 * kF, 1e-9);
    EXPECT_NEAR(f.vx, c.vx * kF, 1e-9);
    EXPECT_NEAR(f.vy, c.vy * kF, 1e-9);
  }
}

TEST(Ellipse, InABlockInsertedMirrored) {
  // x mirrored about the insertion point (10, 0): every point mirrored, the
  // parameters unchanged, and the record's curve is the mirrored ellipse.
  const ZrgRecord r = OneRecordOf(Insert("E", "10", "0", {{41, "-1"}}),
                                  Block("E", "0", "0", Ellipse("4.8", "2.398229715025710")));
  ASSERT_EQ(r.ObjectKind, KindArc);
  EXPECT_EQ(r.Entries[5].X, 4.8);
  EXPECT_EQ(r.Entries[5].Y, 2.398229715025710);
  const Frame f = FrameOf(r);
  for (double t : {4.8, 5.5, 0.0, 1.0, 2.398229715025710}) {
    const double x = 2 + std::cos(t) * 3 + std::sin(t) * -2;
    const double y = 1 + std::cos(t) * 4 + std::sin(t) * 1.5;
    EXPECT_NEAR(f.mx + std::cos(t) * f.ux + std::sin(t) * f.vx, (10 - x) * kF, 1e-9) << t;
    EXPECT_NEAR(f.my + std::cos(t) * f.uy + std::sin(t) * f.vy, y * kF, 1e-9) << t;
  }
}

TEST(Ellipse, MissingGroupsAreAFault) {
  for (int code : {10, 20, 11, 21, 40}) {
    SCOPED_TRACE(code);
    std::vector<Group> e = Ellipse("0", "1");
    std::erase_if(e, [code](const Group& g) { return g.code == code; });
    ExpectSkippedFault(e, Error::IncompleteEntity);
  }
}

// The R12 reader skips ELLIPSE, as it always has, and says so; the modern
// reader, asked for, converts it.
TEST(Ellipse, InAnR12Drawing) {
  const std::vector<Group> e = Ellipse("0", "1");
  const RunResult r12 = ConvertModern(e, {}, "AC1009");
  ASSERT_TRUE(r12.ok);
  EXPECT_TRUE(RecordsOf(r12.zrg).empty());
  ASSERT_EQ(r12.report->TypeCount, 1);
  EXPECT_EQ(r12.report->Types[0].Skipped[static_cast<int>(SkipReason::Unsupported)], 1u);
  const RunResult modern = ConvertModern(e, {}, "AC1009", {.Mode = DxfMode::Modern});
  ASSERT_TRUE(modern.ok);
  EXPECT_EQ(RecordsOf(modern.zrg).size(), 1u);
}

}  // namespace
}  // namespace dz::test
