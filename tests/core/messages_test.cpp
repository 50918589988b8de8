// The texts of the 23 error messages with their arguments.
#include <gtest/gtest.h>

#include <cstring>

#include "core/conversion.h"
#include "core/errors.h"
#include "support/test_support.h"

namespace dz::test {
namespace {

TEST(ErrorMessages, EveryTextWithItsArguments) {
  struct Case {
    Error error;
    At where;
    const char* path;
    const char* text;
  } cases[] = {
      {Error::IllegalCommandLine,
       {},
       nullptr,
       "Error 1:\nIllegal command line\nparameters or filename"},
      {Error::OpeningFile,
       {},
       "C:\\IN\\PLAN.DXF",
       "Error 2:\nError opening file\n\"C:\\IN\\PLAN.DXF\""},
      {Error::OpeningFile,
       {},
       "C:\\OUT\\PLAN.ZRG",
       "Error 2:\nError opening file\n\"C:\\OUT\\PLAN.ZRG\""},
      {Error::AccessingFile,
       {},
       "C:\\OUT\\PLAN.ZRG",
       "Error 3:\nError accessing file\n\"C:\\OUT\\PLAN.ZRG\""},
      {Error::NotAnInteger, Line(31), nullptr, "Error 4:\nNot an integer value\nin line 31"},
      {Error::NotADouble, Line(31), nullptr, "Error 5:\nNot a double value\nin line 31"},
      {Error::IllegalLayerCount, Line(31), nullptr,
       "Error 6:\nIllegal number of layers\nin line 31"},
      {Error::UnexpectedEnd, {}, nullptr, "Error 7:\nUnexpected end of input file"},
      {Error::LineTooLong, Line(32), nullptr, "Error 8:\nLine 32 of input file\nis too long"},
      {Error::SyntaxError, Lines(30, 31), nullptr,
       "Error 9:\nSyntax error in line\n30 of input file"},
      {Error::IncorrectGroup, Lines(30, 31), nullptr, "Error 10:\nIncorrect group\nin lines 30-31"},
      {Error::IllegalTableName, Line(31), nullptr, "Error 11:\nIllegal table name\nin line 31"},
      {Error::IllegalLayerColor, Line(31), nullptr, "Error 12:\nIllegal layer color\nin line 31"},
      {Error::GroupTwice, Lines(11, 30), nullptr,
       "Error 13:\nGroup appears twice\nat lines 11 and 30"},
      {Error::NameTooLong, Line(31), nullptr, "Error 14:\nName too long in line 31"},
      {Error::OpeningTemporaryFile, Line(31), nullptr,
       "Error 15:\nError opening temporary file 31\n"},
      {Error::AccessingTemporaryFile, {}, nullptr, "Error 16:\nError accessing temporary file "},
      {Error::IncompleteLayer, Lines(12, 29), nullptr,
       "Error 17:\nIncomplete layer definition\nin lines 12-29"},
      {Error::IncompleteBlock, Lines(12, 29), nullptr,
       "Error 18:\nIncomplete block definition\nin lines 12-29"},
      {Error::IncompleteEntity, Lines(12, 29), nullptr,
       "Error 19:\nIncomplete entity definition\nin lines 12-29"},
      {Error::UnknownLayer, Line(31), nullptr, "Error 20:\nUnknown layer name\nin line 31"},
      {Error::IllegalValue, Line(31), nullptr, "Error 21:\nIllegal value in line 31"},
      {Error::StringTooLong, Line(31), nullptr,
       "Error 22:\nString longer than 240 characters\nin line 31"},
      {Error::NestingTooDeep, Line(31), nullptr,
       "Error 23:\nBlock nesting depth too great\nin line 31"},
  };
  for (const Case& c : cases) {
    char out[256];
    FormatErrorMessage(c.error, c.where, c.path, out, sizeof out);
    EXPECT_STREQ(out, c.text) << static_cast<int>(c.error);
  }
}

TEST(ErrorMessages, LongPathIsCutToTheMessageBuffer) {
  const std::string path(255, 'p');
  char out[256];
  FormatErrorMessage(Error::OpeningFile, {}, path.c_str(), out, sizeof out);
  EXPECT_EQ(std::strlen(out), 255u);
  EXPECT_EQ(std::string(out).rfind("Error 2:\nError opening file\n\"pp", 0), 0u);
}

TEST(ReportError, BeepsShowsTheMessageAndUnwinds) {
  RecordingHooks hooks;
  Conversion run(hooks, SystemFiles());
  try {
    ReportError(run, Error::IllegalValue, Line(8));
    FAIL() << "ReportError returned";
  } catch (const RunAborted& e) {
    EXPECT_EQ(e.error, Error::IllegalValue);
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
  run.reader.CurrentBlockName.Assign("DOOR");
  EXPECT_THROW(ReportError(run, Error::NotADouble, Line(3)), RunAborted);
  ASSERT_EQ(hooks.messages.size(), 2u);
  EXPECT_EQ(hooks.messages[0], "Error in entities of block\n'DOOR'");
  EXPECT_EQ(hooks.messages[1], "Error 5:\nNot a double value\nin line 3");
}

}  // namespace
}  // namespace dz::test
