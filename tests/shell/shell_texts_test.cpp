// The shell's texts: the line counter, the messages about a file, the dates
// of the info dialog.
#include "shell/shell_texts.h"

#include <gtest/gtest.h>

namespace dz {
namespace {

TEST(FormatLineCount, GroupsThousandsWithCommas) {
  const std::pair<int32_t, const char*> cases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1,000"},
      {12345, "12,345"},
      {999999, "999,999"},
      {1000000, "1,000,000"},
      {1234567, "1,234,567"},
      {1002003, "1,002,003"},
  };
  for (const auto& [n, text] : cases) EXPECT_EQ(FormatLineCount(n), text) << n;
}

TEST(ConvertingText, NamesBothPathsAndStaysWithin255) {
  EXPECT_EQ(ConvertingText("c:\\a.dxf", "d:\\a.ZRG"),
            "Converting \"c:\\a.dxf\" to \"d:\\a.ZRG\"...");
  EXPECT_EQ(ConvertingText(std::string(200, 's'), std::string(200, 't')).size(), 255u);
}

TEST(FileMessage, BuildsTextBoxAndButtonsForEachCase) {
  struct Case {
    int16_t number;
    const char* text;
    bool tall;
    int16_t b1, b2, b3, def;
  };
  const Case cases[] = {
      {0, "The file\n\"Floor Plan.dxf\"\ndoes not exist.", false, 2, 0, 0, 1},
      {1, "The file\n\"Floor Plan.dxf\"\ndoes not exist.", false, 6, 0, 0, 1},
      {2, "The file\n\"Floor Plan.dxf\"\nalready exists.", false, 6, 2, 0, 1},
      {3, "The file\n\"Floor Plan.dxf\"\nis faulty.", false, 2, 0, 0, 1},
      {4, "The file\n\"Floor Plan.dxf\"\ncan't be created.", false, 2, 0, 0, 1},
      {5, "The file\n\"Floor Plan.dxf\"\ncan't be found.", false, 7, 2, 0, 2},
      {6, "The file\n\"Floor Plan.dxf\"\nis faulty\nor\nnot enough memory.", true, 2, 0, 0, 1},
      {7, "The file\n\"Floor Plan.dxf\"\nhas changed.\n\nSave?", true, 3, 4, 2, 2},
      {8, "The file\n\"Floor Plan.dxf\"\ncan't be loaded.", true, 8, 2, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    FileMessageLayout m = BuildFileMessage("C:\\DXF\\Floor Plan.dxf", c.number);
    ASSERT_TRUE(m.valid);
    EXPECT_EQ(m.text, c.text);
    EXPECT_EQ(m.tall, c.tall);
    EXPECT_EQ(m.button1, c.b1);
    EXPECT_EQ(m.button2, c.b2);
    EXPECT_EQ(m.button3, c.b3);
    EXPECT_EQ(m.defaultButton, c.def);
  }
  EXPECT_FALSE(BuildFileMessage("c:\\x", 9).valid);
  EXPECT_FALSE(BuildFileMessage("c:\\x", -1).valid);
}

TEST(FileMessage, NamesTheFileAsItIsNamed) {
  struct Case {
    const char* path;
    const char* name;
  };
  const Case cases[] = {
      {"\\a.dxf", "\\a.dxf"},  // the backslash stands first: the whole path
      {"c\\a.dxf", "c\\a.dxf"},
      {"plan", "plan"},
      {"/home/me/Pl\xC3\xA4ne/Gro\xC3\x9F.dxf", "Gro\xC3\x9F.dxf"},  // a typed Linux path
      {"..\\plan.DXF", "plan.DXF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(BuildFileMessage(c.path, 3).text,
              std::string("The file\n\"") + c.name + "\"\nis faulty.");
  }
}

TEST(FormatFileDate, WritesDayMonthAndTimeWithoutLeadingZeroHour) {
  std::string date, time;
  FormatBrokenDownDate(1, 2, 7, 94, 14, 5, date, time);  // Monday, 7 March 1994
  EXPECT_EQ(date, "Monday, March 7 1994");
  EXPECT_EQ(time, "14:05 h");
  FormatBrokenDownDate(0, 11, 31, 126, 9, 7, date, time);
  EXPECT_EQ(date, "Sunday, December 31 2026");
  EXPECT_EQ(time, "9:07 h");
}

TEST(FormatFileDate, ConvertsATimeStampToLocalTime) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  std::string date, time;
  FormatFileDate(763049100, date, time);  // 1994-03-07 14:05 UTC
  EXPECT_EQ(date, "Monday, March 7 1994");
  EXPECT_EQ(time, "14:05 h");
}

}  // namespace
}  // namespace dz
