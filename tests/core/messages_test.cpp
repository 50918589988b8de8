// The texts of the 23 error messages with their arguments.
#include <gtest/gtest.h>

#include <cstring>

#include "core/conversion.h"
#include "core/report_error.h"
#include "support/test_support.h"

namespace dz::test {
namespace {

TEST(ErrorMessages, EveryTextWithItsArguments) {
  RecordingHooks hooks;
  Conversion run(hooks, SystemFiles());
  std::strcpy(run.paths.InputPath, "C:\\IN\\PLAN.DXF");
  std::strcpy(run.paths.OutputPath, "C:\\OUT\\PLAN.ZRG");
  run.reader.LineCount = 31;
  run.reader.StartLine = 12;  // Error 13: value line of the first occurrence

  struct Case {
    int number;
    WhichFile file;
    const char* text;
  } cases[] = {
      {1, WhichFile::Input, "Error 1:\nIllegal command line\nparameters or filename"},
      {2, WhichFile::Input, "Error 2:\nError opening file\n\"C:\\IN\\PLAN.DXF\""},
      {2, WhichFile::Output, "Error 2:\nError opening file\n\"C:\\OUT\\PLAN.ZRG\""},
      {3, WhichFile::Output, "Error 3:\nError accessing file\n\"C:\\OUT\\PLAN.ZRG\""},
      {4, WhichFile::Input, "Error 4:\nNot an integer value\nin line 31"},
      {5, WhichFile::Input, "Error 5:\nNot a double value\nin line 31"},
      {6, WhichFile::Input, "Error 6:\nIllegal number of layers\nin line 31"},
      {7, WhichFile::Input, "Error 7:\nUnexpected end of input file"},
      {8, WhichFile::Input, "Error 8:\nLine 32 of input file\nis too long"},
      {9, WhichFile::Input, "Error 9:\nSyntax error in line\n30 of input file"},
      {10, WhichFile::Input, "Error 10:\nIncorrect group\nin lines 30-31"},
      {11, WhichFile::Input, "Error 11:\nIllegal table name\nin line 31"},
      {12, WhichFile::Input, "Error 12:\nIllegal layer color\nin line 31"},
      {13, WhichFile::Input, "Error 13:\nGroup appears twice\nat lines 11 and 30"},
      {14, WhichFile::Input, "Error 14:\nName too long in line 31"},
      {15, WhichFile::Input, "Error 15:\nError opening temporary file 31\n"},
      {16, WhichFile::Input, "Error 16:\nError accessing temporary file "},
      {17, WhichFile::Input, "Error 17:\nIncomplete layer definition\nin lines 12-29"},
      {18, WhichFile::Input, "Error 18:\nIncomplete block definition\nin lines 12-29"},
      {19, WhichFile::Input, "Error 19:\nIncomplete entity definition\nin lines 12-29"},
      {20, WhichFile::Input, "Error 20:\nUnknown layer name\nin line 31"},
      {21, WhichFile::Input, "Error 21:\nIllegal value in line 31"},
      {22, WhichFile::Input, "Error 22:\nString longer than 240 characters\nin line 31"},
      {23, WhichFile::Input, "Error 23:\nBlock nesting depth too great\nin line 31"},
  };
  for (const Case& c : cases) {
    char out[256];
    FormatErrorMessage(run, c.number, c.file, out, sizeof out);
    EXPECT_STREQ(out, c.text) << c.number;
  }
}

TEST(ErrorMessages, LongPathIsCutToTheMessageBuffer) {
  RecordingHooks hooks;
  Conversion run(hooks, SystemFiles());
  std::memset(run.paths.InputPath, 'p', 255);
  run.paths.InputPath[255] = '\0';
  char out[256];
  FormatErrorMessage(run, 2, WhichFile::Input, out, sizeof out);
  EXPECT_EQ(std::strlen(out), 255u);
  EXPECT_EQ(std::string(out).rfind("Error 2:\nError opening file\n\"pp", 0), 0u);
}

TEST(ReportError, BeepsShowsTheMessageAndUnwinds) {
  RecordingHooks hooks;
  Conversion run(hooks, SystemFiles());
  run.reader.LineCount = 8;
  try {
    ReportError(run, 21);
    FAIL() << "ReportError returned";
  } catch (const RunAborted& e) {
    EXPECT_EQ(e.number, 21);
  }
  EXPECT_EQ(hooks.beeps, 1);
  EXPECT_EQ(hooks.cursor, "arrow");
  ASSERT_EQ(hooks.messages.size(), 1u);
  EXPECT_EQ(hooks.messages[0], "Error 21:\nIllegal value in line 8");
}

TEST(ReportError, InsideABlockTheBlockIsNamedFirst) {
  RecordingHooks hooks;
  Conversion run(hooks, SystemFiles());
  run.reader.BlockDepth = 2;
  std::strcpy(run.reader.CurrentBlockName, "DOOR");
  run.reader.LineCount = 3;
  EXPECT_THROW(ReportError(run, 5), RunAborted);
  ASSERT_EQ(hooks.messages.size(), 2u);
  EXPECT_EQ(hooks.messages[0], "Error in entities of block\n'DOOR'");
  EXPECT_EQ(hooks.messages[1], "Error 5:\nNot a double value\nin line 3");
}

}  // namespace
}  // namespace dz::test
