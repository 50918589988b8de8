// The progress line's text and its drawing: it always fits one terminal
// line, and it is drawn at most once per interval and erased only when shown.
#include "tools/dxf2zrg/progress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace dz::test {
namespace {

TEST(Progress, FitLineKeepsOneTerminalLine) {
  struct Case {
    std::string text;
    std::size_t width;
    std::string fitted;
  };
  const Case cases[] = {
      {"short", 80, "short"},
      {"exactly9!", 10, "exactly9!"},   // the last column stays free
      {"exactly10!", 10, "exactl..."},  // nine columns: six kept, three dots
      {"a\nb\tc\x7f", 80, "a?b?c?"},    // a file name with a line feed
      {"\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4", 6, "\xc3\xa4\xc3\xa4..."},
      {"abcdef", 3, "ab"},
      {"abcdef", 1, ""},
      {"abcdef", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " in " + std::to_string(c.width));
    EXPECT_EQ(FitLine(c.text, c.width), c.fitted);
  }
}

TEST(Progress, BatchLineNamesCountsAndRunningFiles) {
  BatchProgress p;
  p.done = 3;
  p.total = 64;
  p.lines = 120544;
  EXPECT_EQ(FormatBatchProgress(p, 80), "dxf2zrg: 3 of 64 files, 120544 lines");
  p.running = {"D03.DXF", "D04.DXF"};
  EXPECT_EQ(FormatBatchProgress(p, 80), "dxf2zrg: 3 of 64 files, 120544 lines: D03.DXF, D04.DXF");
  EXPECT_EQ(FormatBatchProgress(p, 40), "dxf2zrg: 3 of 64 files, 120544 lines...");
  p = {0, 1, 1, {}};
  EXPECT_EQ(FormatBatchProgress(p, 80), "dxf2zrg: 0 of 1 file, 1 line");
}

TEST(Progress, DrawsAtMostOncePerIntervalAndErasesOnlyWhatIsShown) {
  char* data = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&data, &size);
  ASSERT_NE(out, nullptr);
  {
    ProgressLine line(out, 0.25);
    line.Erase();  // nothing shown: nothing written
    EXPECT_TRUE(line.Due(100.0));
    line.Draw("one", 100.0);
    EXPECT_FALSE(line.Due(100.2));
    EXPECT_TRUE(line.Due(100.25));
    line.Erase();
    line.Erase();
    EXPECT_FALSE(line.Shown());
    EXPECT_FALSE(line.Due(100.1));  // an erase does not make room for another draw
  }
  std::fclose(out);
  EXPECT_EQ(std::string(data, size), "\r\033[Kone\r\033[K");
  std::free(data);
}

}  // namespace
}  // namespace dz::test
