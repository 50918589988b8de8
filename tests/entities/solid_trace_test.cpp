#include <gtest/gtest.h>

#include "entities/handlers.h"
#include "support/entities_support.h"
#include "zrg/records.h"

namespace dz::test {
namespace {

// The unit square in DXF corner order: the edges 1-2 and 3-4 run the same way.
std::vector<Group> Square(const char* keyword) {
  return {{0, keyword}, {8, "0"},  {10, "0"}, {20, "0"}, {11, "1"},
          {21, "0"},    {12, "0"}, {22, "1"}, {13, "1"}, {23, "1"}};
}

TEST(SolidTrace, SquareIsTracedAroundItsEdge) {
  const std::string record = OneRecord(Square("SOLID"));
  // Kind 6, outline mode 0, fill mode 2, line width 25; corners 1, 2, 4, 3.
  const std::string golden = FromHex(
      "00 00 00 00 00 00 00 00 00 00 00 00 a2 00 00 00 5a 00"
      "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
      "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
      "00 00 00 00 00 00 06 00 00 00 00 00 00 00 00 00 00 00"
      "00 00 00 00 00 00 00 00 00 00 02 00 00 00 00 00 19 00"
      "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
      "00 00 83 c0 ca a1 45 66 39 40 00 00 00 00 00 00 00 00"
      "00 00 83 c0 ca a1 45 66 39 40 83 c0 ca a1 45 66 39 40"
      "00 80 00 00 00 00 00 00 00 00 83 c0 ca a1 45 66 39 40");
  EXPECT_EQ(Hex(record), Hex(golden));
}

TEST(SolidTrace, TraceGivesTheSameRecordAsSolid) {
  EXPECT_EQ(Hex(OneRecord(Square("TRACE"))), Hex(OneRecord(Square("SOLID"))));
}

TEST(SolidTrace, TriangleKeepsFourEntries) {
  const std::string record = OneRecord({{0, "TRACE"},
                                        {8, "0"},
                                        {10, "0"},
                                        {20, "0"},
                                        {11, "2"},
                                        {21, "0"},
                                        {12, "1"},
                                        {22, "3"},
                                        {13, "1"},
                                        {23, "3"}});
  EXPECT_EQ(Fields(record).RecordLength, 162u);
  const EntryView third = EntryAt(record, 2), last = EntryAt(record, 3);
  EXPECT_EQ(third.x, last.x);
  EXPECT_EQ(third.y, last.y);
  EXPECT_EQ(third.flags, 0x00);
  EXPECT_EQ(last.flags, EntryLast);
}

TEST(SolidTrace, GroupsInAnyOrderWithOthersBetween) {
  const std::string record =
      OneRecord({{0, "SOLID"}, {23, "8"}, {30, "5"},  {13, "7"}, {31, "5"}, {22, "6"},    {39, "2"},
                 {12, "5"},    {32, "5"}, {21, "4"},  {33, "5"}, {11, "3"}, {210, "0"},   {20, "2"},
                 {220, "0"},   {10, "1"}, {230, "1"}, {8, "0"},  {62, "3"}, {6, "HIDDEN"}});
  const double expected[4][2] = {{1, 2}, {3, 4}, {7, 8}, {5, 6}};  // corners 1, 2, 4, 3
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(EntryAt(record, i).x, expected[i][0] * kUnitFactor);
    EXPECT_EQ(EntryAt(record, i).y, expected[i][1] * kUnitFactor);
  }
  EXPECT_EQ(Fields(record).Color1, 0x00ff00u);  // colour 3, green
  EXPECT_EQ(Fields(record).LineType, 4);        // HIDDEN
}

TEST(SolidTrace, NextRecordHasTheDefaultModesAgain) {
  RunResult r = Convert(EntitiesOnly({{0, "SOLID"},
                                      {8, "0"},
                                      {10, "0"},
                                      {20, "0"},
                                      {11, "1"},
                                      {21, "0"},
                                      {12, "0"},
                                      {22, "1"},
                                      {13, "1"},
                                      {23, "1"},
                                      {0, "CIRCLE"},
                                      {8, "0"},
                                      {10, "0"},
                                      {20, "0"},
                                      {40, "1"}}));
  ASSERT_TRUE(r.ok);
  const std::vector<std::string> records = Records(r.zrg);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(Fields(records[0]).OutlineMode, 0);
  EXPECT_EQ(Fields(records[0]).FillMode, 2);
  EXPECT_EQ(Fields(records[1]).OutlineMode, 1);
  EXPECT_EQ(Fields(records[1]).FillMode, 0);
}

TEST(SolidTrace, MirroredBlockKeepsTheOutlineOrder) {
  // x ↦ −x: the mapped corners are stored 1, 2, 4, 3 as they come out.
  HandlerResult r = RunHandler(ConvertSolid, Square("SOLID"), Transform{-1, 0, 0, 1, 0, 0});
  ASSERT_TRUE(r.ok) << r.message;
  const double expected[4][2] = {{0, 0}, {-1, 0}, {-1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(EntryAt(r.record, i).x, expected[i][0] * kUnitFactor);
    EXPECT_EQ(EntryAt(r.record, i).y, expected[i][1] * kUnitFactor);
  }
}

TEST(SolidTrace, Errors) {
  struct Case {
    const char* what;
    Group extra;
    const char* message;
  };
  // The extra group follows the ten groups of the square, at lines 25/26.
  const Case cases[] = {
      {"corner repeated with the same value",
       {12, "0"},
       "Error 13:\nGroup appears twice\nat lines 17 and 25"},
      {"layer repeated", {8, "0"}, "Error 13:\nGroup appears twice\nat lines 7 and 25"},
      {"corner not a number", {33, "x"}, nullptr},  // an ignored group is not parsed
      {"colour out of range", {62, "-256"}, "Error 12:\nIllegal layer color\nin line 26"},
      {"colour with a fraction", {62, "1.5e"}, nullptr},
      {"colour not an integer", {62, "e1"}, "Error 4:\nNot an integer value\nin line 26"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Group> groups = Square("TRACE");
    groups.push_back(c.extra);
    if (c.message)
      EXPECT_REPORT(Convert(EntitiesOnly(groups)), c.message);
    else
      EXPECT_EQ(Fields(OneRecord(groups)).ObjectKind, KindFilled);
  }
  std::vector<Group> badCorner = Square("SOLID");
  badCorner[7].value = "1,0";  // "1" is read, the rest ignored
  EXPECT_EQ(EntryAt(OneRecord(badCorner), 3).y, kUnitFactor);
  badCorner[7].value = ",1";
  EXPECT_REPORT(Convert(EntitiesOnly(badCorner)), "Error 5:\nNot a double value\nin line 20");
}

}  // namespace
}  // namespace dz::test
