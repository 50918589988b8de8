// LINE and POINT records.
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace dz::test {
namespace {

struct Entry {
  uint8_t kind, flags;
  double x, y;
};

Entry EntryOf(const std::string& record, int i) {
  const ZrgRecord fields = Fields(record);
  const ZrgEntry& e = fields.Entries.at(static_cast<std::size_t>(i));
  return {e.EntryKind, e.EntryFlags, e.X, e.Y};
}

TEST(LinePoint, RecordsOfPlainEntities) {
  struct Case {
    const char* what;
    std::vector<Group> groups;
    double x0, y0, x1, y1;
  } cases[] = {
      {"line", {{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}}, 0, 0, 25.3995, 0},
      {"groups in any order", {{0, "LINE"}, {21, "4"}, {11, "3"}, {20, "2"}, {10, "1"}, {8, "0"}},
       25.3995, 50.799, 3 * 25.3995, 4 * 25.3995},
      {"zero length", {{0, "LINE"}, {8, "0"}, {10, "2"}, {20, "2"}, {11, "2"}, {21, "2"}},
       2 * 25.3995, 2 * 25.3995, 2 * 25.3995, 2 * 25.3995},
      {"z and unknown groups ignored",
       {{0, "LINE"}, {8, "0"}, {10, "1"}, {20, "1"}, {30, "x"}, {11, "0"}, {21, "0"}, {31, "9"}, {39, "2"}, {210, "0"}},
       25.3995, 25.3995, 0, 0},
      {"point", {{0, "POINT"}, {8, "0"}, {10, "1"}, {20, "2"}}, 25.3995, 50.799, 25.3995, 50.799},
      {"point with z and angle", {{0, "POINT"}, {8, "0"}, {10, "1"}, {20, "2"}, {30, "7"}, {50, "45"}},
       25.3995, 50.799, 25.3995, 50.799},
      {"point ignores 11 and 21", {{0, "POINT"}, {8, "0"}, {10, "1"}, {20, "2"}, {11, "x"}, {11, "y"}},
       25.3995, 50.799, 25.3995, 50.799},
  };
  for (const Case& c : cases) {
    RunResult r = Convert(EntitiesOnly(c.groups));
    ASSERT_TRUE(r.ok) << c.what << ": " << (r.messages.empty() ? "" : r.messages[0]);
    ASSERT_EQ(r.zrg.size(), 922u) << c.what;
    const std::string rec = Records(r.zrg).at(0);
    EXPECT_EQ(Fields(rec).RecordLength, 126u);
    EXPECT_EQ(Fields(rec).ObjectKind, 1);
    EXPECT_EQ(Fields(rec).ObjectNumber, 0u);  // no object number outside blocks
    Entry a = EntryOf(rec, 0), b = EntryOf(rec, 1);
    EXPECT_EQ(a.kind, 0);
    EXPECT_EQ(a.flags, 0x00);
    EXPECT_EQ(b.flags, 0x80);
    EXPECT_EQ(a.x, c.x0) << c.what;
    EXPECT_EQ(a.y, c.y0) << c.what;
    EXPECT_EQ(b.x, c.x1) << c.what;
    EXPECT_EQ(b.y, c.y1) << c.what;
  }
}

TEST(LinePoint, Errors) {
  struct Case {
    const char* what;
    std::vector<Group> groups;
    const char* message;
  } cases[] = {
      {"line without 21", {{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}},
       "Error 19:\nIncomplete entity definition\nin lines 5-14"},
      {"line without layer", {{0, "LINE"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}},
       "Error 19:\nIncomplete entity definition\nin lines 5-14"},
      {"point without 20", {{0, "POINT"}, {8, "0"}, {10, "0"}}, "Error 19:\nIncomplete entity definition\nin lines 5-10"},
      {"group 10 twice", {{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {10, "1"}},
       "Error 13:\nGroup appears twice\nat lines 9 and 13"},
      {"layer twice", {{0, "POINT"}, {8, "0"}, {8, "A"}}, "Error 13:\nGroup appears twice\nat lines 7 and 9"},
      {"coordinate not a number", {{0, "LINE"}, {8, "0"}, {10, "one"}}, "Error 5:\nNot a double value\nin line 10"},
      {"colour not a number", {{0, "LINE"}, {8, "0"}, {62, "1.5x"}, {62, "2"}},
       "Error 13:\nGroup appears twice\nat lines 9 and 11"},
      {"colour a word", {{0, "POINT"}, {62, "BYLAYER"}}, "Error 4:\nNot an integer value\nin line 8"},
  };
  for (const Case& c : cases) {
    RunResult r = Convert(EntitiesOnly(c.groups));
    EXPECT_EQ(r.messages, std::vector<std::string>{c.message}) << c.what;
    EXPECT_FALSE(r.targetExists) << c.what;
    EXPECT_TRUE(r.leftOver.empty());
  }
}

TEST(LinePoint, RecordAfterAnotherStartsFromTheDefaults) {
  RunResult r = Convert(EntitiesOnly({{0, "LINE"},
                                      {8, "0"},
                                      {62, "1"},
                                      {6, "DASHED"},
                                      {10, "0"},
                                      {20, "0"},
                                      {11, "1"},
                                      {21, "1"},
                                      {0, "POINT"},
                                      {8, "0"},
                                      {10, "5"},
                                      {20, "5"}}));
  ASSERT_TRUE(r.ok);
  std::vector<std::string> records = Records(r.zrg);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(Fields(records[0]).LineType, 4);
  EXPECT_EQ(Fields(records[1]).LineType, 0);  // layer 0's style, not the line's
  EXPECT_EQ(Fields(records[1]).Color1, 0u);
  EXPECT_EQ(Fields(records[1]).OutlineMode, 1);
  EXPECT_EQ(Fields(records[1]).LineWidth, 25);
}

}  // namespace
}  // namespace dz::test
