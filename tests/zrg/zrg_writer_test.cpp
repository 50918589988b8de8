// The ZRG header and the line record, byte for byte.
#include "zrg/zrg_writer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "convert/convert_file.h"
#include "core/conversion.h"
#include "core/errors.h"
#include "core/output.h"
#include "support/test_support.h"

namespace dz::test {
namespace {

void Put(std::string& b, std::size_t offset, const std::string& text) { b.replace(offset, text.size(), text); }
void PutU32(std::string& b, std::size_t offset, uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) b[offset + i] = static_cast<char>(v >> (8 * i));
}

// The header of a file named PLAN written on Tuesday, 21 December 1993 at
// 9:05, with the given length and object count, laid out field by field.
std::string ExpectedHeader(uint32_t fileLength, uint32_t objectCount) {
  std::string h(796, '\0');
  Put(h, 0, "Marbelundique ZRG 1.00");
  PutU32(h, 24, fileLength);
  h[28] = '\x1c';  // 796
  h[29] = '\x03';
  Put(h, 30, "PLAN");
  Put(h, 158, "Marbelundique\xAE DXF-Converter");
  Put(h, 542, "Tuesday, 21. December 1993, 9.05 Uhr");
  Put(h, 606, "Tuesday, 21. December 1993, 9.05 Uhr");
  Put(h, 670, "Marbelundique\xAE DXF-Converter");
  Put(h, 736, std::string("\x00\x00\x00\x00\x00\x00\xf0\x3f", 8));  // 1.0
  PutU32(h, 760, objectCount);
  return h;
}

RunResult ConvertAsPlan(const std::vector<Group>& entities) {
  ScopedEnv epoch("SOURCE_DATE_EPOCH", "756464700");
  return Convert(EntitiesOnly(entities), {.targetName = "PLAN.ZRG"});
}

TEST(ZrgWriter, EmptyDrawingIsTheHeaderAlone) {
  RunResult r = ConvertAsPlan({{0, "DIMENSION"}, {8, "0"}});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.zrg, ExpectedHeader(796, 0));
}

TEST(ZrgWriter, OneLineGoldenBytes) {
  RunResult r = ConvertAsPlan({{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}});
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.zrg.size(), 922u);
  EXPECT_EQ(r.zrg.substr(0, 796), ExpectedHeader(922, 0));

  std::string line(126, '\0');
  line[12] = 126;  // RecordLength
  line[16] = 90;   // HeaderLength
  line[60] = 1;    // KindLine
  line[80] = 1;    // OutlineMode
  line[86] = 0;    // LineType of layer 0
  line[88] = 25;   // LineWidth
  // entry 0: point (0, 0); entry 1: last, point (25.3995, 0)
  line[90 + 18 + 1] = '\x80';
  const double x = 25.3995;
  std::memcpy(&line[90 + 18 + 2], &x, 8);
  EXPECT_EQ(r.zrg.substr(796), line);
}

TEST(ZrgWriter, DateTexts) {
  struct Case {
    int year, month, day, wday, hour, minute;
    const char* text;
  } cases[] = {
      {1993, 11, 21, 2, 9, 5, "Tuesday, 21. December 1993, 9.05 Uhr"},
      {1994, 0, 2, 0, 9, 5, "Sunday, 2. January 1994, 9.05 Uhr"},
      {2026, 6, 4, 6, 0, 0, "Saturday, 4. July 2026, 0.00 Uhr"},
      {1999, 8, 30, 4, 23, 59, "Thursday, 30. September 1999, 23.59 Uhr"},
  };
  for (const Case& c : cases) {
    std::tm t{};
    t.tm_year = c.year - 1900;
    t.tm_mon = c.month;
    t.tm_mday = c.day;
    t.tm_wday = c.wday;
    t.tm_hour = c.hour;
    t.tm_min = c.minute;
    char out[64];
    FormatDateText(t, out, sizeof out);
    EXPECT_STREQ(out, c.text);
  }
}

TEST(ZrgWriter, SourceDateEpochMakesConversionsIdentical) {
  const std::vector<Group> line = {{0, "LINE"}, {8, "0"}, {10, "1"}, {20, "2"}, {11, "3"}, {21, "4"}};
  ScopedEnv epoch("SOURCE_DATE_EPOCH", "1797983940");
  RunResult a = Convert(EntitiesOnly(line));
  RunResult b = Convert(EntitiesOnly(line));
  ASSERT_TRUE(a.ok && b.ok);
  EXPECT_EQ(a.zrg, b.zrg);
  EXPECT_EQ(std::string(a.zrg.c_str() + 542), "Tuesday, 22. December 2026, 23.59 Uhr");
}

TEST(ZrgWriter, DrawingNameField) {
  ScopedEnv epoch("SOURCE_DATE_EPOCH", "0");
  struct Case {
    std::string target;
    std::string name;
  } cases[] = {
      {"A.B.ZRG", "A"},
      {std::string(70, 'n') + ".zrg", std::string(63, 'n')},
      {"plan", "plan"},
  };
  for (const Case& c : cases) {
    RunResult r = Convert(EntitiesOnly({}), {.targetName = c.target});
    ASSERT_TRUE(r.ok) << c.target;
    EXPECT_EQ(std::string(r.zrg.data() + 30), c.name);
    EXPECT_EQ(r.zrg[30 + 63], '\0');
  }
}

// Discards every byte; counts what it was given.
class NullFiles final : public FileService {
 public:
  FileHandle OpenRead(const char*) override { return 3; }
  FileHandle Create(const char*) override { return 4; }
  CreateStatus CreateNew(const char*, FileHandle* h) override {
    *h = 5;
    return CreateStatus::Created;
  }
  FileHandle OpenReadWrite(const char*) override { return 6; }
  long Read(FileHandle, void*, std::size_t) override { return 0; }
  long Write(FileHandle, const void*, std::size_t size) override {
    written += size;
    return static_cast<long>(size);
  }
  bool Rewind(FileHandle) override { return false; }
  bool Close(FileHandle) override { return true; }
  bool Remove(const char*) override {
    ++removed;
    return true;
  }
  bool Exists(const char*) override { return false; }
  bool SameFile(const char*, const char*) override { return false; }
  std::size_t written = 0;
  int removed = 0;
};

TEST(ZrgWriter, FileLengthThatWouldPass32BitsIsError3) {
  NullFiles files;
  RecordingHooks hooks;
  Conversion run(hooks, files);
  run.paths.OutputPath.Assign("/big/OUT.ZRG");
  run.output.OutputHandle = 4;
  run.output.OutputCreated = true;
  WriteHeader(run);
  run.writer.FileLength = UINT32_MAX - 126;
  BeginRecord(run);
  AddPoint(run.record, 0.0, 0.0);
  AddPoint(run.record, 1.0, 0.0);
  AppendRecord(run);  // exactly 4 GiB − 1
  EXPECT_EQ(run.writer.FileLength, UINT32_MAX);
  EXPECT_THROW(AppendRecord(run), RunAborted);
  EXPECT_EQ(hooks.messages, std::vector<std::string>{"Error 3:\nError accessing file\n\"/big/OUT.ZRG\""});
  EXPECT_EQ(files.removed, 0);  // reporting removes nothing; abandoning the run does
  AbandonRun(run);
  EXPECT_EQ(files.removed, 1);
}

}  // namespace
}  // namespace dz::test
