// The group reader on its own: lines, codes, values, text mode, limits.
#include "core/group_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/conversion.h"
#include "core/errors.h"
#include "support/test_support.h"

namespace dz::test {
namespace {

// A reader positioned at the start of the given bytes.
class ReaderFixture {
 public:
  explicit ReaderFixture(const std::string& bytes) : run(hooks, SystemFiles()) {
    path = dir.File("IN.DXF");
    WriteFile(path, bytes);
    run.reader.InputHandle = SystemFiles().OpenRead(path.c_str());
    InstallFreshReaderState(run);
  }
  ~ReaderFixture() {
    if (run.reader.InputHandle != kNoFile) SystemFiles().Close(run.reader.InputHandle);
  }

  // Reads one group; the error number, or 0 when it read fine.
  int Read() {
    try {
      ReadGroup(run);
      LookupKeyword(run);
      return 0;
    } catch (const RunAborted& e) {
      return static_cast<int>(e.error);
    }
  }

  std::string Message() const { return hooks.messages.empty() ? "" : hooks.messages.back(); }

  ScratchDir dir;
  std::string path;
  RecordingHooks hooks;
  Conversion run;
};

TEST(GroupReader, FirstGroupOfAFile) {
  ReaderFixture f("  0\nSECTION\n");
  ASSERT_EQ(f.Read(), 0);
  EXPECT_EQ(f.run.reader.GroupCode, 0);
  EXPECT_STREQ(f.run.reader.GroupValue, "SECTION");
  EXPECT_EQ(f.run.reader.KeywordIndex, KwSECTION);
  EXPECT_EQ(f.run.reader.LineCount, 2);
}

// LineCount is 32 bits: a drawing of more lines than it can count (and the
// messages print) stops with a message of its own, before any count wraps,
// also while comments are skipped.
TEST(GroupReader, TooManyLinesStopTheRun) {
  const std::string text = "999\ncomment\n  0\nLINE\n  0\nLINE\n";
  for (int32_t before : {kMaxInputLines - 4, kMaxInputLines - 2}) {
    SCOPED_TRACE(before);
    ReaderFixture f(text);
    f.run.reader.LineCount = before;
    if (before == kMaxInputLines - 4) {
      ASSERT_EQ(f.Read(), 0);
      EXPECT_EQ(f.run.reader.LineCount, kMaxInputLines);
    }
    EXPECT_EQ(f.Read(), static_cast<int>(Error::Stopped));
    EXPECT_EQ(f.Message(), "Conversion stopped:\nmore than 2000000000 input lines");
    EXPECT_EQ(f.run.reader.LineCount, kMaxInputLines);
  }
}

TEST(GroupReader, ValueIsTheFirstWordAndTheRawLineIsKept) {
  struct Case {
    const char* valueLine;
    const char* groupValue;
    int keyword;
  } cases[] = {
      {"  LINE  ", "LINE", KwLINE},
      {"\tLINE\t", "LINE", KwLINE},
      {"TWO WORDS", "TWO", -1},
      {"", "", -1},
      {"     ", "", -1},
      {"section", "section", -1},  // keywords are case-sensitive
      {"3DFACE", "3DFACE", Kw3DFACE},
      {"EOB", "EOB", KwEOB},
      {"LINES", "LINES", -1},
  };
  for (const Case& c : cases) {
    ReaderFixture f(std::string("0\n") + c.valueLine + "\n");
    ASSERT_EQ(f.Read(), 0) << c.valueLine;
    EXPECT_STREQ(f.run.reader.GroupValue, c.groupValue) << c.valueLine;
    EXPECT_STREQ(f.run.reader.ValueLine, c.valueLine);
    EXPECT_EQ(f.run.reader.ValueLineLength, static_cast<int>(std::strlen(c.valueLine)));
    EXPECT_EQ(f.run.reader.KeywordIndex, c.keyword) << c.valueLine;
  }
}

TEST(GroupReader, EveryKeywordIsFoundAtItsPosition) {
  for (int i = 0; i < 36; ++i) {
    ReaderFixture f(std::string("0\n") + KeywordTable[i] + "\n");
    ASSERT_EQ(f.Read(), 0);
    EXPECT_EQ(f.run.reader.KeywordIndex, i) << KeywordTable[i];
  }
}

TEST(GroupReader, CodeLines) {
  struct Case {
    const char* codeLine;
    int error;
    int code;
  } cases[] = {
      {"  0", 0, 0},      {"10", 0, 10},     {" -5", 0, -5},   {"+8", 0, 8},      {"62 trailing", 0, 62},
      {"1071", 0, 1071},  {"32767", 0, 32767}, {"x1", 9, 0},   {"", 9, 0},        {"   ", 9, 0},
      {"-", 9, 0},        {"32768", 9, 0},   {"99999999999", 9, 0},
  };
  for (const Case& c : cases) {
    ReaderFixture f(std::string("  0\nSECTION\n") + c.codeLine + "\nVALUE\n");
    ASSERT_EQ(f.Read(), 0);
    EXPECT_EQ(f.Read(), c.error) << '"' << c.codeLine << '"';
    if (c.error == 0) {
      EXPECT_EQ(f.run.reader.GroupCode, c.code) << c.codeLine;
    }
    if (c.error == 9) {
      EXPECT_EQ(f.Message(), "Error 9:\nSyntax error in line\n3 of input file");
    }
  }
}

TEST(GroupReader, CommentsAreSkippedWithTheirValue) {
  ReaderFixture f("999\ncomment\n999\nanother\n  0\nLINE\n");
  ASSERT_EQ(f.Read(), 0);
  EXPECT_STREQ(f.run.reader.GroupValue, "LINE");
  EXPECT_EQ(f.run.reader.LineCount, 6);
}

TEST(GroupReader, LineLengthLimit) {
  const std::string l255(255, 'A'), l256(256, 'A'), l300(300, 'A');
  struct Case {
    std::string bytes;
    int error;
    const char* message;
  } cases[] = {
      {"0\n" + l255 + "\n", 0, ""},
      {"0\n" + l256 + "\n", 8, "Error 8:\nLine 2 of input file\nis too long"},
      {l256 + "\nX\n", 8, "Error 8:\nLine 1 of input file\nis too long"},
      {"0\n" + l300, 8, "Error 8:\nLine 2 of input file\nis too long"},
      // The end of the input comes before the 257th character could be stored.
      {"0\n" + l256, 7, "Error 7:\nUnexpected end of input file"},
      // CR LF counts as one line feed; a CR of its own is a character.
      {"0\n" + l255 + "\r\n", 0, ""},
      {"0\n" + l256 + "\r\n", 8, "Error 8:\nLine 2 of input file\nis too long"},
      {"0\n" + std::string(254, 'A') + "\r\r\n", 0, ""},
      {"0\n" + l255 + "\r\r\n", 8, "Error 8:\nLine 2 of input file\nis too long"},
  };
  for (const Case& c : cases) {
    ReaderFixture f(c.bytes);
    EXPECT_EQ(f.Read(), c.error) << c.bytes.size();
    EXPECT_EQ(f.Message(), c.message);
    if (c.error == 0) {
      EXPECT_LE(f.run.reader.ValueLineLength, 255);
    }
  }
}

TEST(GroupReader, EndOfInput) {
  struct Case {
    const char* bytes;
    int error;
  } cases[] = {
      {"0\nEOF\n", 0},
      {"0\nEOF", 7},          // last line without a line break
      {"0\n", 7},             // value line missing
      {"", 7},
      {"0\nEOF\x1A", 7},      // Ctrl-Z ends the input inside the line
      {"0\nEOF\n\x1Ajunk", 0},
      {"0\x1A\nEOF\n", 7},
      {"0\r\nEOF\r\n", 0},
  };
  for (const Case& c : cases) {
    ReaderFixture f(c.bytes);
    EXPECT_EQ(f.Read(), c.error) << '"' << c.bytes << '"';
    if (c.error == 7) {
      EXPECT_EQ(f.Message(), "Error 7:\nUnexpected end of input file");
    }
  }
}

TEST(GroupReader, TextModeLineEnds) {
  ReaderFixture f("  0\r\nLINE\r\n 10\rX\n 20\r\r\n1.5\n");
  ASSERT_EQ(f.Read(), 0);
  EXPECT_STREQ(f.run.reader.ValueLine, "LINE");
  // A CR that is not followed by LF stays part of the line: the code line
  // " 10\rX" still reads as code 10, and the value line is " 20\r".
  ASSERT_EQ(f.Read(), 0);
  EXPECT_EQ(f.run.reader.GroupCode, 10);
  EXPECT_STREQ(f.run.reader.CodeLine, " 10\rX");
  EXPECT_STREQ(f.run.reader.ValueLine, " 20\r");
  EXPECT_STREQ(f.run.reader.GroupValue, "20");
  ReaderFixture g(" 20\r\r\n1.5\n");
  ASSERT_EQ(g.Read(), 0);
  EXPECT_STREQ(g.run.reader.CodeLine, " 20\r");
  EXPECT_EQ(g.run.reader.GroupCode, 20);
}

TEST(GroupReader, CrLfSplitAcrossReads) {
  // The CR of a CR LF is the last byte of one read and its LF the first byte
  // of the next: the value line still ends without the CR.
  std::string file;
  const std::string comment = "999\n" + std::string(50, 'c') + "\n";
  while (kInputBufferSize - file.size() > 150) file += comment;
  const std::size_t room = kInputBufferSize - file.size() - 4 - 1;  // "  8\n", value, "\r"
  ASSERT_LT(room, 255u);
  file += "  8\n" + std::string(room, 'L') + "\r";
  ASSERT_EQ(file.size(), kInputBufferSize);
  file += "\n  0\nLINE\n";
  ReaderFixture f(file);
  ASSERT_EQ(f.Read(), 0);
  EXPECT_EQ(f.run.reader.GroupCode, 8);
  EXPECT_EQ(std::string(f.run.reader.ValueLine), std::string(room, 'L'));
  ASSERT_EQ(f.Read(), 0);
  EXPECT_STREQ(f.run.reader.GroupValue, "LINE");
}

TEST(GroupReader, CounterIsKeptAliveEvery32LinesAtDepthZeroOnly) {
  std::string bytes;
  for (int i = 0; i < 40; ++i) bytes += "999\nc\n  8\nL\n";
  ReaderFixture f(bytes);
  for (int i = 0; i < 40; ++i) ASSERT_EQ(f.Read(), 0);
  // Checked once per call before comments are skipped: LineCount 0, 32, 64, ...
  ASSERT_FALSE(f.hooks.counterCalls.empty());
  for (int32_t n : f.hooks.counterCalls) EXPECT_EQ(n % 32, 0);
  EXPECT_EQ(f.hooks.counterCalls.front(), 0);

  ReaderFixture g(bytes);
  g.run.reader.BlockDepth = 1;
  for (int i = 0; i < 40; ++i) ASSERT_EQ(g.Read(), 0);
  EXPECT_TRUE(g.hooks.counterCalls.empty());
}

TEST(ParseText, Doubles) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"1e3", true, 1000.0},   {"12.7", true, 12.7},      {"-2.5", true, -2.5},   {"+3", true, 3.0},
      {".5", true, 0.5},       {"5.", true, 5.0},         {"1E-2", true, 0.01},   {"1e", true, 1.0},
      {"1e+", true, 1.0},      {"2.5xyz", true, 2.5},     {"1,5", true, 1.0},     {"1e308", true, 1e308},
      {"1e-320", true, 1e-320}, {"1e-400", true, 0.0},    {"-0", true, -0.0},     {"0.1", true, 0.1},
      {"abc", false, 0},       {"", false, 0},            {"-", false, 0},        {".", false, 0},
      {"inf", false, 0},       {"-infinity", false, 0},   {"nan", false, 0},      {"NAN(1)", false, 0},
      {"0x10", false, 0},      {"0X1p3", false, 0},       {"1e400", false, 0},    {"-1e309", false, 0},
      {"e5", false, 0},
  };
  for (const Case& c : cases) {
    double v = 12345.0;
    EXPECT_EQ(ParseDoubleText(c.text, static_cast<int>(std::strlen(c.text)), &v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
      EXPECT_EQ(std::signbit(v), std::signbit(c.value)) << c.text;
    }
  }
}

TEST(ParseText, Integers) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  } cases[] = {
      {"12.7", true, 12},     {"-5", true, -5},       {"+7", true, 7},      {"007", true, 7},
      {"32767", true, 32767}, {"-32768", true, -32768}, {"0x10", true, 0},  {"5abc", true, 5},
      {"32768", false, 0},    {"-32769", false, 0},   {"65537", false, 0},  {"abc", false, 0},
      {"", false, 0},         {"-", false, 0},        {".5", false, 0},
  };
  for (const Case& c : cases) {
    int16_t v = 99;
    EXPECT_EQ(ParseIntText(c.text, &v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST(ParseText, ErrorsNameTheValueLine) {
  ReaderFixture f("  0\nLINE\n 62\nred\n 10\nx\n");
  ASSERT_EQ(f.Read(), 0);
  ASSERT_EQ(f.Read(), 0);
  try {
    ParseInt(f.run);
    FAIL();
  } catch (const RunAborted& e) {
    EXPECT_EQ(e.error, Error::NotAnInteger);
  }
  EXPECT_EQ(f.Message(), "Error 4:\nNot an integer value\nin line 4");
}

}  // namespace
}  // namespace dz::test
