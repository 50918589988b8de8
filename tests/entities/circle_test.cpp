#include <gtest/gtest.h>

#include "entities/handlers.h"
#include "geom/angles.h"
#include "support/entities_support.h"
#include "zrg/records.h"

namespace dz::test {
namespace {

TEST(Circle, RecordBytes) {
  // Centre (1, 1), radius 1, red, dashed: M, A0 = M + (r, 0), A90 = M + (0, r).
  const std::string record = OneRecord(
      {{0, "CIRCLE"}, {8, "0"}, {62, "1"}, {6, "dashed"}, {10, "1"}, {20, "1"}, {40, "1"}});
  const std::string golden = FromHex(
      "00 00 00 00 00 00 00 00 00 00 00 00 90 00 00 00 5a 00"
      "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
      "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
      "00 00 00 00 00 00 14 00 00 00 00 00 00 00 ff 00 00 00"
      "ff 00 00 00 ff 00 00 00 01 00 00 00 00 00 04 00 19 00"
      "00 00 83 c0 ca a1 45 66 39 40 83 c0 ca a1 45 66 39 40"
      "00 00 83 c0 ca a1 45 66 49 40 83 c0 ca a1 45 66 39 40"
      "00 80 83 c0 ca a1 45 66 39 40 83 c0 ca a1 45 66 49 40");
  EXPECT_EQ(Hex(record), Hex(golden));
  EXPECT_EQ(EntryAt(record, 1).x, 25.3995 + 25.3995);
  EXPECT_DOUBLE_EQ(EntryAt(record, 1).x, 50.799);
}

TEST(Circle, GroupsInAnyOrderAndUnusedGroupsIgnored) {
  const std::string record = OneRecord({{0, "CIRCLE"},
                                        {40, "2"},
                                        {30, "7"},
                                        {39, "1"},
                                        {210, "0"},
                                        {220, "0"},
                                        {230, "1"},
                                        {20, "-1"},
                                        {8, "0"},
                                        {10, "3"},
                                        {5, "2F"}});
  EXPECT_EQ(EntryAt(record, 0).x, 3 * kUnitFactor);
  EXPECT_EQ(EntryAt(record, 0).y, -1 * kUnitFactor);
  EXPECT_EQ(EntryAt(record, 1).x, 3 * kUnitFactor + 2 * kUnitFactor);
  EXPECT_EQ(EntryAt(record, 2).y, -1 * kUnitFactor + 2 * kUnitFactor);
}

TEST(Circle, RadiusIsNotChecked) {
  struct Case {
    const char* radius;
    double r;
  };
  for (const Case c : {Case{"0", 0.0}, Case{"-1.5", -1.5 * kUnitFactor}}) {
    SCOPED_TRACE(c.radius);
    const std::string record =
        OneRecord({{0, "CIRCLE"}, {8, "0"}, {10, "1"}, {20, "2"}, {40, c.radius}});
    const EntryView m = EntryAt(record, 0), a0 = EntryAt(record, 1), a90 = EntryAt(record, 2);
    EXPECT_EQ(a0.x, m.x + c.r);
    EXPECT_EQ(a0.y, m.y);
    EXPECT_EQ(a90.x, m.x);
    EXPECT_EQ(a90.y, m.y + c.r);
  }
}

TEST(Circle, HandsOnTheNextEntity) {
  RunResult r = Convert(EntitiesOnly({{0, "CIRCLE"},
                                      {8, "0"},
                                      {10, "0"},
                                      {20, "0"},
                                      {40, "1"},
                                      {0, "POINT"},
                                      {8, "0"},
                                      {10, "0"},
                                      {20, "0"}}));
  ASSERT_TRUE(r.ok);
  std::vector<std::string> records = Records(r.zrg);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(Fields(records[0]).ObjectKind, KindEllipse);
  EXPECT_EQ(Fields(records[1]).ObjectKind, KindLine);
}

TEST(Circle, BlockTransformMapsAllThreePoints) {
  const std::vector<Group> circle = {{0, "CIRCLE"}, {8, "0"}, {10, "1"}, {20, "0"}, {40, "1"}};
  const double r = kUnitFactor;

  // x scale 2, y scale 1: an ellipse with the first axis twice the second.
  HandlerResult scaled = RunHandler(ConvertCircle, circle, Transform{2, 0, 0, 1, 0, 0});
  ASSERT_TRUE(scaled.ok) << scaled.message;
  EntryView m = EntryAt(scaled.record, 0), a0 = EntryAt(scaled.record, 1),
            a90 = EntryAt(scaled.record, 2);
  EXPECT_EQ(m.x, 2 * r);
  EXPECT_EQ(a0.x - m.x, 2 * r);
  EXPECT_EQ(a90.y - m.y, r);

  // Rotation by 90°: the first axis points along +y.
  Transform quarter;
  Rotate(quarter, (90.0 * kPi) * kOneOver180);
  HandlerResult rotated = RunHandler(ConvertCircle, circle, quarter);
  ASSERT_TRUE(rotated.ok) << rotated.message;
  m = EntryAt(rotated.record, 0);
  a0 = EntryAt(rotated.record, 1);
  a90 = EntryAt(rotated.record, 2);
  EXPECT_NEAR(a0.x - m.x, 0.0, 1e-12);
  EXPECT_NEAR(a0.y - m.y, r, 1e-12);
  EXPECT_NEAR(a90.x - m.x, -r, 1e-12);
  EXPECT_NEAR(m.y, r, 1e-12);

  // A translation moves the centre and both axis ends alike.
  HandlerResult moved = RunHandler(ConvertCircle, circle, Transform{1, 0, 0, 1, 10, -5});
  ASSERT_TRUE(moved.ok) << moved.message;
  EXPECT_EQ(EntryAt(moved.record, 0).x, r + 10);
  EXPECT_EQ(EntryAt(moved.record, 1).x, (r + r) + 10);
  EXPECT_EQ(EntryAt(moved.record, 2).y, r + -5);
}

TEST(Circle, Errors) {
  struct Case {
    const char* what;
    std::vector<Group> groups;
    const char* message;
  };
  const Case cases[] = {
      {"no radius",
       {{0, "CIRCLE"}, {8, "0"}, {10, "1"}, {20, "1"}},
       "Error 19:\nIncomplete entity definition\nin lines 5-12"},
      {"no layer",
       {{0, "CIRCLE"}, {10, "1"}, {20, "1"}, {40, "1"}},
       "Error 19:\nIncomplete entity definition\nin lines 5-12"},
      {"centre x twice",
       {{0, "CIRCLE"}, {8, "0"}, {10, "1"}, {20, "1"}, {10, "1"}, {40, "1"}},
       "Error 13:\nGroup appears twice\nat lines 9 and 13"},
      {"radius not a number",
       {{0, "CIRCLE"}, {8, "0"}, {10, "1"}, {20, "1"}, {40, "r"}},
       "Error 5:\nNot a double value\nin line 14"},
      {"colour not an integer",
       {{0, "CIRCLE"}, {8, "0"}, {62, "red"}, {10, "1"}, {20, "1"}, {40, "1"}},
       "Error 4:\nNot an integer value\nin line 10"},
      {"colour out of range",
       {{0, "CIRCLE"}, {8, "0"}, {62, "256"}, {10, "1"}, {20, "1"}, {40, "1"}},
       "Error 12:\nIllegal layer color\nin line 10"},
      {"bad colour and no radius",
       {{0, "CIRCLE"}, {8, "0"}, {62, "256"}, {10, "1"}, {20, "1"}},
       "Error 19:\nIncomplete entity definition\nin lines 5-14"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_REPORT(Convert(EntitiesOnly(c.groups)), c.message);
  }
}

}  // namespace
}  // namespace dz::test
