// The command line's file lists and per-drawing reports, piece by piece:
// list entries and target names, faults read from the messages, the facts
// read ahead of a conversion, the JSON text, and lines appended by many
// processes at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "tools/dxf2zrg/file_list.h"
#include "tools/dxf2zrg/report.h"

namespace dz::test {
namespace {

struct ListCase {
  const char* name;
  std::string text;
  bool nul;
  std::string targetDir;
  std::vector<ListedDrawing> expected;
};

TEST(FileList, EntriesAndTheirTargets) {
  using std::string_literals::operator""s;
  const ListCase cases[] = {
      {"next to the source",
       "a.dxf\nplans/B.DXF\nx/notes\n",
       false,
       "",
       {{"a.dxf", "a.ZRG"}, {"plans/B.DXF", "plans/B.ZRG"}, {"x/notes", "x/notes.ZRG"}}},
      {"into the target directory, by base name",
       "plans/a.dxf\n/abs/b.v2.dxf",
       false,
       "out",
       {{"plans/a.dxf", "out/a.ZRG"}, {"/abs/b.v2.dxf", "out/b.v2.ZRG"}}},
      {"pairs; relative targets inside the target directory",
       "a.dxf\tz/A.zrg\nb.dxf\t/t/B\n",
       false,
       "out/",
       {{"a.dxf", "out/z/A.zrg"}, {"b.dxf", "/t/B"}}},
      {"pairs without a target directory", "a.dxf\tA.zrg\n", false, "", {{"a.dxf", "A.zrg"}}},
      {"CR LF, blank lines, no final line feed",
       "\r\na.dxf\r\n\n\nb.dxf",
       false,
       "",
       {{"a.dxf", "a.ZRG"}, {"b.dxf", "b.ZRG"}}},
      {"blanks belong to the name",
       " my plan.dxf \n",
       false,
       "",
       {{" my plan.dxf ", " my plan.dxf .ZRG"}}},
      {"NUL-separated names are taken whole",
       "tab\there.dxf\0new\nline.dxf\0\0cr\r"s,
       true,
       "o",
       {{"tab\there.dxf", "o/tab\there.ZRG"},
        {"new\nline.dxf", "o/new\nline.ZRG"},
        {"cr\r", "o/cr\r.ZRG"}}},
      {"an empty list", "\n\n", false, "out", {}},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ListedDrawing> drawings;
    std::string error;
    ASSERT_TRUE(ParseFileList(c.text, c.nul, c.targetDir, drawings, error)) << error;
    ASSERT_EQ(drawings.size(), c.expected.size());
    for (std::size_t i = 0; i < drawings.size(); ++i) {
      EXPECT_EQ(drawings[i].source, c.expected[i].source);
      EXPECT_EQ(drawings[i].target, c.expected[i].target);
    }
  }
}

TEST(FileList, AMalformedEntryRejectsTheWholeList) {
  const std::pair<std::string, std::string> cases[] = {
      {"a.dxf\n\tA.zrg\n", "line 2: expected SOURCE or SOURCE<TAB>TARGET"},
      {"a.dxf\tA.zrg\nb.dxf\t\n", "line 2: expected SOURCE or SOURCE<TAB>TARGET"},
      {"\n\na.dxf\tA\tB\n", "line 3: expected SOURCE or SOURCE<TAB>TARGET"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    std::vector<ListedDrawing> drawings{{"kept", "kept"}};
    std::string error;
    EXPECT_FALSE(ParseFileList(text, false, "", drawings, error));
    EXPECT_EQ(error, message);
    EXPECT_EQ(drawings.size(), 1u) << "nothing of a broken list is returned";
  }
}

TEST(FileList, ReadingTheList) {
  ScratchDir dir;
  WriteFile(dir.File("list"), "a.dxf\n");
  std::vector<ListedDrawing> drawings;
  std::string error;
  EXPECT_TRUE(ReadFileList(dir.File("list"), false, "", drawings, error));
  EXPECT_EQ(drawings.size(), 1u);
  EXPECT_FALSE(ReadFileList(dir.File("missing"), false, "", drawings, error));
  EXPECT_EQ(error, "cannot open the list '" + dir.File("missing") + "': No such file or directory");
  EXPECT_FALSE(ReadFileList(dir.path(), false, "", drawings, error));
  EXPECT_EQ(error, "cannot read the list '" + dir.path() + "': Is a directory");
  WriteFile(dir.File("bad"), "x\t\n");
  EXPECT_FALSE(ReadFileList(dir.File("bad"), false, "", drawings, error));
  EXPECT_EQ(error, "list '" + dir.File("bad") + "', line 1: expected SOURCE or SOURCE<TAB>TARGET");
}

struct FaultCase {
  std::vector<std::string> messages;
  std::optional<int> error;
  std::string message;
  std::optional<LineRange> lines;
};

TEST(FaultFromMessages, NumberTextAndLines) {
  const FaultCase cases[] = {
      {{"Error 19:\nIncomplete entity definition\nin lines 5-10"},
       19,
       "Error 19:\nIncomplete entity definition\nin lines 5-10",
       LineRange{5, 10}},
      {{"Error 13:\nGroup appears twice\nat lines 7 and 11"},
       13,
       "Error 13:\nGroup appears twice\nat lines 7 and 11",
       LineRange{7, 11}},
      {{"Error 8:\nLine 4096 of input file\nis too long"},
       8,
       "Error 8:\nLine 4096 of input file\nis too long",
       LineRange{4096, 4096}},
      {{"Error 9:\nSyntax error in line\n3 of input file"},
       9,
       "Error 9:\nSyntax error in line\n3 of input file",
       LineRange{3, 3}},
      {{"Error 15:\nError opening temporary file 57\n"},
       15,
       "Error 15:\nError opening temporary file 57",
       LineRange{57, 57}},
      // A path names no lines, whatever digits it holds.
      {{"Error 2:\nError opening file\n\"plan42-7.dxf\""},
       2,
       "Error 2:\nError opening file\n\"plan42-7.dxf\"",
       std::nullopt},
      {{"Error 7:\nUnexpected end of input file"},
       7,
       "Error 7:\nUnexpected end of input file",
       std::nullopt},
      // Inside a block the block's name comes first; its digits are no lines.
      {{"Error in entities of block\n'DOOR 12'", "Error 5:\nNot a double value\nin line 88"},
       5,
       "Error in entities of block\n'DOOR 12'\nError 5:\nNot a double value\nin line 88",
       LineRange{88, 88}},
      {{"Conversion stopped:\nmore than 4 records"},
       std::nullopt,
       "Conversion stopped:\nmore than 4 records",
       std::nullopt},
      {{"Error x:\nnot numbered"}, std::nullopt, "Error x:\nnot numbered", std::nullopt},
      {{}, std::nullopt, "", std::nullopt},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.message);
    const Fault f = FaultFromMessages(c.messages);
    EXPECT_EQ(f.error, c.error);
    EXPECT_EQ(f.message, c.message);
    ASSERT_EQ(f.lines.has_value(), c.lines.has_value());
    if (c.lines) {
      EXPECT_EQ(f.lines->first, c.lines->first);
      EXPECT_EQ(f.lines->last, c.lines->last);
    }
  }
}

TEST(PeekDrawing, SizeAndVersionFromTheHeader) {
  const std::string withVersion = Dxf({{0, "SECTION"},
                                       {2, "HEADER"},
                                       {9, "$INSBASE"},
                                       {10, "0.0"},
                                       {20, "0.0"},
                                       {999, "a comment"},
                                       {9, "$ACADVER"},
                                       {1, "AC1009"},
                                       {0, "ENDSEC"},
                                       {0, "EOF"}});
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> acadVer;
  } cases[] = {
      {"after another variable", withVersion, "AC1009"},
      {"CR LF and blanks around codes",
       "  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$ACADVER\r\n"
       "  1\r\nAC1015  \r\n  0\r\nENDSEC\r\n",
       "AC1015"},
      {"no $ACADVER in HEADER",
       Dxf({{0, "SECTION"},
            {2, "HEADER"},
            {9, "$X"},
            {1, "$ACADVER"},
            {0, "ENDSEC"},
            {9, "$ACADVER"},
            {1, "AC1009"}}),
       std::nullopt},
      {"no HEADER first", Dxf({{0, "SECTION"}, {2, "ENTITIES"}, {9, "$ACADVER"}, {1, "AC1009"}}),
       std::nullopt},
      {"cut off before its value", "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC10",
       std::nullopt},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir.File("d.dxf"), c.text);
    const DrawingFacts facts = PeekDrawing(dir.File("d.dxf"));
    EXPECT_EQ(facts.bytes, c.text.size());
    EXPECT_EQ(facts.acadVer, c.acadVer);
  }
  EXPECT_EQ(PeekDrawing(dir.File("missing.dxf")).bytes, std::nullopt);
  // A pipe is not read: its data belongs to the conversion.
  ASSERT_EQ(::mkfifo(dir.File("pipe.dxf").c_str(), 0600), 0);
  const DrawingFacts facts = PeekDrawing(dir.File("pipe.dxf"));
  EXPECT_EQ(facts.bytes, std::nullopt);
  EXPECT_EQ(facts.acadVer, std::nullopt);
}

DrawingReport FailedReport() {
  DrawingReport r;
  r.source = "in/bad.dxf";
  r.target = "out/bad.ZRG";
  r.failure = Fault{19, "Error 19:\nIncomplete entity definition\nin lines 5-10", LineRange{5, 10}};
  r.records = 0;
  r.objects = 0;
  r.inputBytes = 120;
  r.inputLines = 12;
  r.elapsedSeconds = 0.0012344;
  r.acadVer = "AC1009";
  r.host = "h1";
  return r;
}

TEST(ReportJson, TheFieldsInTheirOrder) {
  EXPECT_EQ(ReportJson(FailedReport(), false),
            R"({"source":"in/bad.dxf","target":"out/bad.ZRG","status":"failed","exit_code":1,)"
            R"("error":19,"message":"Error 19:\nIncomplete entity definition\nin lines 5-10",)"
            R"("lines":{"first":5,"last":10},"records":0,"objects":0,"input_bytes":120,)"
            R"("input_lines":12,"elapsed_seconds":0.001234,"mode":"r12","acadver":"AC1009",)"
            R"("host":"h1","version":")" DZ_VERSION R"("})");

  DrawingReport converted;
  converted.source = "a.dxf";
  converted.target = "a.ZRG";
  converted.status = DrawingStatus::Converted;
  converted.exitCode = 0;
  EXPECT_EQ(ReportJson(converted, false),
            R"({"source":"a.dxf","target":"a.ZRG","status":"converted","exit_code":0,)"
            R"("error":null,"message":null,"lines":null,"records":null,"objects":null,)"
            R"("input_bytes":null,"input_lines":null,"elapsed_seconds":0.0,"mode":"r12",)"
            R"("acadver":null,"host":"","version":")" DZ_VERSION R"("})");
}

// What a reader that can skip entities fills in appears between the
// drawing's facts and the host.
TEST(ReportJson, CountsOfAReaderThatSkipsEntities) {
  DrawingReport r = FailedReport();
  r.status = DrawingStatus::Converted;
  r.exitCode = 0;
  r.failure.reset();
  r.mode = "modern";
  r.encoding = "ANSI_1252";
  r.units = "mm";
  r.entities["LINE"] = EntityCounts{10, 0, 2, {}};
  r.entities["MLINE"] = EntityCounts{0, 0, 0, {{"unsupported", 3}}};
  r.notDrawn["paper space"] = 2;
  r.replacedCharacters = 4;
  r.skippedFaults.push_back(Fault{21, "Error 21:\nIllegal value in line 40", LineRange{40, 40}});
  const std::string json = ReportJson(r, false);
  EXPECT_NE(json.find(R"("acadver":"AC1009","encoding":"ANSI_1252","units":"mm",)"
                      R"("entities":{"LINE":{"converted":10,"approximated":0,"skipped":{},)"
                      R"("not_drawn":2},"MLINE":{"converted":0,"approximated":0,)"
                      R"("skipped":{"unsupported":3},"not_drawn":0}},)"
                      R"("not_drawn":{"paper space":2},"replaced_characters":4,)"
                      R"("skipped_faults":[{"error":21,"message":"Error 21:\nIllegal value in )"
                      R"(line 40","lines":{"first":40,"last":40}}],"host":"h1")"),
            std::string::npos)
      << json;
}

TEST(ReportJson, BytesThatAreNotUtf8BecomeReplacementCharacters) {
  DrawingReport r = FailedReport();
  r.source = "plan\xe4.dxf";  // a Latin-1 name
  r.failure->message = "Error in entities of block\n'T\xfcr'";
  const std::string json = ReportJson(r, false);
  EXPECT_NE(json.find("\"source\":\"plan\xef\xbf\xbd.dxf\""), std::string::npos) << json;
  EXPECT_NE(json.find("'T\xef\xbf\xbdr'"), std::string::npos) << json;
}

// Lines far longer than a pipe takes whole, from processes that each open
// the pipe themselves, all writing at once: every line arrives in one piece.
TEST(AppendLocked, LinesOfManyWritersNeverInterleave) {
  constexpr int kWriters = 6, kLines = 8;
  constexpr std::size_t kLength = 3 * 65536;  // PIPE_BUF is 4096; a pipe holds 65536
  ScratchDir dir;
  const std::string fifo = dir.File("report.jsonl");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::vector<pid_t> writers;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int fd = ::open(fifo.c_str(), O_WRONLY | O_APPEND);
      std::string line(kLength, static_cast<char>('a' + w));
      line.back() = '\n';
      bool ok = fd >= 0;
      for (int i = 0; i < kLines && ok; ++i) ok = AppendLocked(fd, line);
      ::_exit(ok ? 0 : 1);
    }
    writers.push_back(pid);
  }
  ::fcntl(reader, F_SETFL, 0);  // blocking from now on; the writers have it open or soon will
  std::string all;
  char buffer[4096];
  const std::size_t total = static_cast<std::size_t>(kWriters) * kLines * kLength;
  while (all.size() < total) {
    const ssize_t n = ::read(reader, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    if (n == 0) {  // no writer has it open at this moment: wait for one
      ::usleep(1000);
      bool anyRunning = false;
      for (pid_t p : writers) anyRunning |= ::waitpid(p, nullptr, WNOHANG) == 0;
      if (!anyRunning) break;
      continue;
    }
    all.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(reader);
  for (pid_t p : writers) {
    int status = 0;
    ::waitpid(p, &status, 0);
  }
  ASSERT_EQ(all.size(), total);
  for (std::size_t at = 0; at < all.size(); at += kLength) {
    const std::string line = all.substr(at, kLength);
    ASSERT_EQ(line.find_first_not_of(line[0]), kLength - 1) << "line at byte " << at << " is mixed";
    ASSERT_EQ(line.back(), '\n');
  }
}

}  // namespace
}  // namespace dz::test
