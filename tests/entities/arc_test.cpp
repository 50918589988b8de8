#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/limits.h"
#include "geom/angles.h"
#include "geom/transform.h"
#include "support/arcs_support.h"
#include "support/test_support.h"

namespace dz::test {
namespace {

constexpr uint8_t kPoint = 0x00;
constexpr uint8_t kParams = 0x10;
constexpr uint8_t kLast = 0x80;
constexpr double U = kUnitFactor;

// The ARC with the given groups, alone in the ENTITIES section: its code 0
// stands at line 5 and its first group at line 7.
std::vector<Group> Arc(std::vector<Group> groups) {
  groups.insert(groups.begin(), {0, "ARC"});
  return groups;
}

// The one record of a conversion that must succeed.
std::string OnlyRecord(const std::vector<Group>& entities) {
  RunResult r = Convert(EntitiesOnly(entities));
  EXPECT_TRUE(r.ok) << (r.messages.empty() ? "" : r.messages[0]);
  std::vector<std::string> records = Records(r.zrg);
  EXPECT_EQ(records.size(), 1u);
  return records.empty() ? std::string() : records[0];
}

void ExpectEntries(const std::string& record, const std::vector<PairEntry>& expected) {
  ASSERT_EQ(record.size(), 90 + 18 * expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("entry " + std::to_string(i));
    const PairEntry e = PairEntryAt(record, static_cast<int>(i));
    EXPECT_EQ(e.kind, expected[i].kind);
    EXPECT_EQ(e.flags, expected[i].flags);
    EXPECT_EQ(e.x, expected[i].x);
    EXPECT_EQ(e.y, expected[i].y);
  }
}

TEST(ConvertArc, GoldenRecord) {
  // Centre (2, 3), radius 1.5, from 45° to 135°, red, dashed.
  const std::string record = OnlyRecord(Arc({{8, "0"},
                                             {10, "2"},
                                             {20, "3"},
                                             {40, "1.5"},
                                             {50, "45"},
                                             {51, "135"},
                                             {62, "1"},
                                             {6, "dashed"}}));
  const std::string expected =
      RecordBytes({.kind = 21, .color = 0x0000FF, .lineType = 4},
                  {{kPoint, 0, 50.799, 76.1985},
                   {kPoint, 0, 50.799, 114.29775},
                   {kPoint, 0, 88.89824999999999, 76.1985},
                   {kPoint, 0, 77.73923803312157, 103.13873803312157},
                   {kPoint, 0, 23.858761966878433, 103.13873803312157},
                   {kParams, kLast, 0.7853981633974483, 2.356194490192345}});
  EXPECT_EQ(FirstDifference(record, expected), "");
}

TEST(ConvertArc, QuarterArcOfUnitCircle) {
  // The axis points go in the order A90, A0; the start and end points keep
  // the rounding of cos and sin.
  const std::string record =
      OnlyRecord(Arc({{8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {50, "90"}, {51, "180"}}));
  ExpectEntries(record, {{kPoint, 0, 0.0, 0.0},
                         {kPoint, 0, 0.0, kUnitFactor},
                         {kPoint, 0, kUnitFactor, 0.0},
                         {kPoint, 0, 1.5552708187471599e-15, kUnitFactor},
                         {kPoint, 0, -kUnitFactor, 3.1105416374943198e-15},
                         {kParams, kLast, kPi / 2, kPi}});
  EXPECT_EQ(Fields(record).ObjectKind, 21);     // ObjectKind
  EXPECT_EQ(Fields(record).RecordLength, 198);  // RecordLength
  EXPECT_EQ(Fields(record).OutlineMode, 1);     // OutlineMode
  EXPECT_EQ(Fields(record).FillMode, 0);        // FillMode
  EXPECT_EQ(Fields(record).LineWidth, 25);      // LineWidth
}

TEST(ConvertArc, ParameterAnglesOfTheDegrees) {
  struct Case {
    const char* start;
    const char* end;
    double startAngle, endAngle;  // compared exactly
  };
  const Case cases[] = {
      {"-90", "450", 4.71238898038469, 1.5707963267948963},   // 3π/2 and π/2
      {"350", "10", 6.108652381980153, 0.17453292519943295},  // the order is kept
      {"0", "360", 0.0, kTwoPi},  // a full turn: the end is rounded up to 2π
      {"-360", "720", 2.449293598294707e-16, 6.283185307179585},  // accepted limits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " to " + c.end);
    const std::string record =
        OnlyRecord(Arc({{8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {50, c.start}, {51, c.end}}));
    ASSERT_EQ(record.size(), 198u);
    const PairEntry angles = PairEntryAt(record, 5);
    EXPECT_EQ(angles.x, c.startAngle);
    EXPECT_EQ(angles.y, c.endAngle);
  }
}

TEST(ConvertArc, ProductIsRoundedBeforeTheSum) {
  // The start point is sin(30°) × r + cy with the product rounded first:
  // 50.79899999999999. A fused multiply-add, which compilers may generate
  // where the processor has one, rounds once and gives 50.799.
  const std::string record =
      OnlyRecord(Arc({{8, "0"}, {10, "1"}, {20, "1"}, {40, "2"}, {50, "30"}, {51, "90"}}));
  ASSERT_EQ(record.size(), 198u);
  const PairEntry start = PairEntryAt(record, 3);
  EXPECT_EQ(start.x, 69.39272448684571);
  EXPECT_EQ(start.y, 50.79899999999999);
}

TEST(ConvertArc, RadiusZeroAndNegative) {
  const Point centre{kUnitFactor, 2 * kUnitFactor};
  const std::string zero =
      OnlyRecord(Arc({{8, "0"}, {10, "1"}, {20, "2"}, {40, "0"}, {50, "30"}, {51, "60"}}));
  ExpectEntries(zero, {{kPoint, 0, centre.x, centre.y},
                       {kPoint, 0, centre.x, centre.y},
                       {kPoint, 0, centre.x, centre.y},
                       {kPoint, 0, centre.x, centre.y},
                       {kPoint, 0, centre.x, centre.y},
                       {kParams, kLast, 0.0, 0.0}});

  // A negative radius puts every point on the far side; the angles are
  // those of the positive radius.
  const std::string negative =
      OnlyRecord(Arc({{8, "0"}, {10, "0"}, {20, "0"}, {40, "-1"}, {50, "90"}, {51, "180"}}));
  ExpectEntries(negative, {{kPoint, 0, 0.0, 0.0},
                           {kPoint, 0, 0.0, -kUnitFactor},
                           {kPoint, 0, -kUnitFactor, 0.0},
                           {kPoint, 0, -1.5552708187471599e-15, -kUnitFactor},
                           {kPoint, 0, kUnitFactor, -3.1105416374943198e-15},
                           {kParams, kLast, kPi / 2, kPi}});
}

TEST(ConvertArc, GroupsInAnyOrderAndOthersIgnored) {
  const std::string plain =
      OnlyRecord(Arc({{8, "0"}, {10, "1"}, {20, "2"}, {40, "3"}, {50, "10"}, {51, "200"}}));
  // Elevation, thickness, an upside-down extrusion and unknown groups change
  // nothing; an unknown layer is layer 0.
  const std::string shuffled = OnlyRecord(Arc({{51, "200"},
                                               {230, "-1"},
                                               {30, "7"},
                                               {40, "3"},
                                               {999, "a comment"},
                                               {39, "2"},
                                               {20, "2"},
                                               {210, "0"},
                                               {220, "0"},
                                               {8, "NO_SUCH_LAYER"},
                                               {5, "2F"},
                                               {50, "10"},
                                               {10, "1"}}));
  EXPECT_EQ(FirstDifference(shuffled, plain), "");
}

TEST(ConvertArc, FollowingEntityIsConverted) {
  RunResult r = Convert(EntitiesOnly(Arc({{8, "0"},
                                          {10, "0"},
                                          {20, "0"},
                                          {40, "1"},
                                          {50, "0"},
                                          {51, "90"},
                                          {0, "POINT"},
                                          {8, "0"},
                                          {10, "1"},
                                          {20, "1"}})));
  ASSERT_TRUE(r.ok) << (r.messages.empty() ? "" : r.messages[0]);
  std::vector<std::string> records = Records(r.zrg);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(Fields(records[0]).ObjectKind, 21);
  EXPECT_EQ(Fields(records[1]).ObjectKind, 1);
}

// In a block placed with a mirror and unequal scales the entries carry the
// mapped points, an elliptical arc, and keep the angles of the circular one.
TEST(ConvertArc, InsideTransformedBlock) {
  Transform t;
  Scale(t, 2.0, 0.5);
  MirrorX(t);
  Translate(t, 100.0, 0.0);
  const std::vector<Group> arc = {{0, "ARC"}, {8, "0"},   {10, "1"},  {20, "1"},
                                  {40, "1"},  {50, "90"}, {51, "180"}};
  std::vector<Group> twoArcs = arc;
  twoArcs.insert(twoArcs.end(), arc.begin(), arc.end());
  const std::vector<std::string> records = RecordsInBlock(twoArcs, t);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(Fields(records[0]).ObjectNumber, 1u);  // numbered inside blocks
  EXPECT_EQ(Fields(records[1]).ObjectNumber, 2u);

  const Point plain[5] = {{U, U},
                          {U, 2 * U},
                          {2 * U, U},
                          {std::cos(kPi / 2) * U + U, 2 * U},
                          {0.0, std::sin(kPi) * U + U}};
  ExpectMappedArc(records[0], plain, t, kPi / 2, kPi);
}

struct ErrorCase {
  const char* what;
  std::vector<Group> entity;
  const char* message;
};

TEST(ConvertArc, Errors) {
  const std::vector<Group> full = {{8, "0"},  {10, "1"}, {20, "2"},
                                   {40, "3"}, {50, "0"}, {51, "90"}};
  std::vector<ErrorCase> cases;
  // Each required group missing: lines 5 (the ARC) to 16 (before ENDSEC).
  for (std::size_t i = 0; i < full.size(); ++i) {
    std::vector<Group> groups = full;
    groups.erase(groups.begin() + static_cast<long>(i));
    cases.push_back({"without one required group", Arc(groups),
                     "Error 19:\nIncomplete entity definition\nin lines 5-16"});
  }
  cases.push_back({"radius twice", Arc({{8, "0"}, {40, "1"}, {10, "0"}, {40, "2"}}),
                   "Error 13:\nGroup appears twice\nat lines 9 and 13"});
  cases.push_back({"layer twice", Arc({{8, "0"}, {8, "0"}}),
                   "Error 13:\nGroup appears twice\nat lines 7 and 9"});
  cases.push_back({"start above 720", Arc({{8, "0"}, {50, "720.0001"}}),
                   "Error 21:\nIllegal value in line 10"});
  cases.push_back({"start below -360", Arc({{8, "0"}, {50, "-360.0001"}}),
                   "Error 21:\nIllegal value in line 10"});
  cases.push_back({"end above 720", Arc({{51, "720.0001"}}), "Error 21:\nIllegal value in line 8"});
  cases.push_back(
      {"end below -360", Arc({{51, "-360.0001"}}), "Error 21:\nIllegal value in line 8"});
  cases.push_back(
      {"radius no number", Arc({{8, "0"}, {40, "r"}}), "Error 5:\nNot a double value\nin line 10"});
  cases.push_back(
      {"end angle no number", Arc({{51, "east"}}), "Error 5:\nNot a double value\nin line 8"});
  cases.push_back(
      {"colour no integer", Arc({{62, "red"}}), "Error 4:\nNot an integer value\nin line 8"});
  {
    std::vector<Group> groups = full;
    groups.push_back({62, "256"});  // lines 19 and 20
    groups.push_back({39, "1"});
    cases.push_back({"colour 256, checked after all groups", Arc(groups),
                     "Error 12:\nIllegal layer color\nin line 20"});
  }
  cases.push_back({"bad colour and a missing group", Arc({{8, "0"}, {62, "-256"}}),
                   "Error 19:\nIncomplete entity definition\nin lines 5-10"});

  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_REPORT(Convert(EntitiesOnly(c.entity)), c.message);
  }
}

}  // namespace
}  // namespace dz::test
