// The command line under interrupts, with a record limit, and converting a
// directory side by side: the built program is run as a user would run it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "support/process_support.h"
#include "support/test_support.h"

namespace dz::test {
namespace {

using ToolResult = ProcessResult;

// Starts dxf2zrg with the given arguments; its standard output and error go
// to files in dir. The date in the ZRG header is fixed; a SIGQUIT dumps no
// core.
pid_t StartTool(const std::vector<std::string>& args, const ScratchDir& dir) {
  return StartProgram(DZ_DXF2ZRG,
                      {args, "", -1, {"SOURCE_DATE_EPOCH=1700000000"}, {{RLIMIT_CORE, 0}}},
                      dir.path());
}

ToolResult WaitTool(pid_t pid, const ScratchDir& dir) {
  return WaitProgram(pid, dir.path());
}

// The outputs go to a scratch directory of their own.
ToolResult RunTool(const std::vector<std::string>& args) {
  ScratchDir logs;
  return WaitTool(StartTool(args, logs), logs);
}

// prefix followed by n in decimal.
std::string Numbered(const char* prefix, int n) {
  char text[32];
  std::snprintf(text, sizeof text, "%s%d", prefix, n);
  return text;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The files in the private directories of the runs in dir.
std::vector<std::string> RunFiles(const ScratchDir& dir) {
  std::vector<std::string> files;
  for (const std::string& name : dir.List()) {
    if (name.rfind(".dxf2zrg-", 0) != 0) continue;
    for (const std::string& file : ListNames(dir.File(name))) files.push_back(name + "/" + file);
  }
  return files;
}

bool HasRunFile(const ScratchDir& dir, const std::string& tail) {
  for (const std::string& name : RunFiles(dir))
    if (EndsWith(name, tail)) return true;
  return false;
}

// True once block definitions are stored and expanded.
bool BlocksWork() {
  const auto r = Convert(
      Dxf({{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"},   {8, "0"},        {2, "B"},      {70, "0"},
           {10, "0"},      {20, "0"},     {0, "POINT"},   {8, "0"},        {10, "0"},     {20, "0"},
           {0, "ENDBLK"},  {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}, {0, "INSERT"}, {8, "0"},
           {2, "B"},       {10, "0"},     {20, "0"},      {0, "ENDSEC"},   {0, "EOF"}}));
  return r.ok && !Records(r.zrg).empty();
}

std::string BlocksHead() {
  return Dxf({{0, "SECTION"}, {2, "BLOCKS"},  {0, "BLOCK"},    {8, "0"},      {2, "DOOR"},
              {70, "0"},      {10, "0"},      {20, "0"},       {0, "LINE"},   {8, "0"},
              {10, "0"},      {20, "0"},      {11, "1"},       {21, "1"},     {0, "ENDBLK"},
              {0, "ENDSEC"},  {0, "SECTION"}, {2, "ENTITIES"}, {0, "INSERT"}, {8, "0"},
              {2, "DOOR"},    {10, "1"},      {20, "1"},       {0, "LINE"},   {8, "0"},
              {10, "0"},      {20, "0"},      {11, "1"},       {21, "1"}});
}

std::string ManyLines(int count, int first = 0) {
  std::string body;
  for (int i = first; i < first + count; ++i) {
    body += "  0\nLINE\n  8\n0\n 10\n" + std::to_string(i) + "\n 20\n0\n 11\n1\n 21\n1\n";
  }
  return "  0\nSECTION\n  2\nENTITIES\n" + body + "  0\nENDSEC\n  0\nEOF\n";
}

// A drawing read from a pipe: the program waits in the middle of it, with
// its target (and block file) made, until it is stopped.
class Interrupt : public ::testing::TestWithParam<int> {};

TEST_P(Interrupt, StopsAFileInProgressAndLeavesNothing) {
  const int sig = GetParam();
  const bool blocks = BlocksWork();
  ScratchDir in, out, logs;
  const std::string fifo = in.File("SLOW.DXF");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string target = out.File("SLOW.ZRG");
  const pid_t pid = StartTool({"-q", fifo, target}, logs);
  const int writer = ::open(fifo.c_str(), O_WRONLY);  // waits for the program to open it
  ASSERT_GE(writer, 0);
  const std::string head = BlocksHead();
  ASSERT_EQ(::write(writer, head.data(), head.size()), static_cast<ssize_t>(head.size()));

  ASSERT_TRUE(WaitFor(
      [&] { return HasRunFile(out, "target.zrg") && (!blocks || HasRunFile(out, ".BLK")); }));
  ASSERT_EQ(::kill(pid, sig), 0);
  const ToolResult r = WaitTool(pid, logs);
  ::close(writer);

  EXPECT_EQ(r.status, 128 + sig);
  EXPECT_EQ(out.List(), std::vector<std::string>{}) << "left in the target directory";
}

// SIGHUP comes when the terminal goes, SIGQUIT from Ctrl-\.
INSTANTIATE_TEST_SUITE_P(Signals, Interrupt, ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT),
                         [](const auto& signal) {
                           switch (signal.param) {
                             case SIGINT:
                               return std::string("INT");
                             case SIGTERM:
                               return std::string("TERM");
                             case SIGHUP:
                               return std::string("HUP");
                             default:
                               return std::string("QUIT");
                           }
                         });

// Interrupted while converting a directory side by side: the files in
// progress go, the private block directories go, what is left is whole.
TEST(InterruptBatch, LeavesOnlyCompleteFiles) {
  ScratchDir in, out, logs;
  for (const char* name : {"A.DXF", "B.DXF", "C.DXF", "D.DXF"})
    WriteFile(in.File(name), ManyLines(150000));
  const pid_t pid = StartTool({"-q", "-j", "2", in.path(), out.path()}, logs);
  ASSERT_TRUE(WaitFor([&] {
    for (const std::string& name : out.List())
      if (EndsWith(name, ".ZRG")) return true;
    return false;
  }));
  ASSERT_EQ(::kill(pid, SIGINT), 0);
  const ToolResult r = WaitTool(pid, logs);
  EXPECT_EQ(r.status, 128 + SIGINT);
  for (const std::string& name : out.List()) {
    ASSERT_TRUE(EndsWith(name, ".ZRG")) << name << " left behind";
    const std::string zrg = ReadFile(out.File(name));
    ASSERT_GE(zrg.size(), 796u) << name;
    EXPECT_EQ(U32At(zrg, 24), zrg.size()) << name << " is incomplete";
  }
}

struct LimitCase {
  const char* limit;  // nullptr: no option
  bool ok;
};

TEST(MaxRecords, StopsARunBeyondTheLimitAndCleansUp) {
  const LimitCase cases[] = {{nullptr, true}, {"5", true}, {"6", true}, {"4", false}, {"1", false}};
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.limit ? c.limit : "no limit");
    ScratchDir dir;
    WriteFile(dir.File("IN.DXF"), ManyLines(5));
    std::vector<std::string> args = {"-q", dir.File("IN.DXF"), dir.File("OUT.ZRG")};
    if (c.limit) args.insert(args.begin(), {"--max-records", c.limit});
    const ToolResult r = RunTool(args);
    EXPECT_EQ(r.status, c.ok ? 0 : 1) << r.err;
    EXPECT_EQ(FileExists(dir.File("OUT.ZRG")), c.ok);
    EXPECT_EQ(dir.List().size(), c.ok ? 2u : 1u);
    if (c.ok) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_EQ(r.err, std::string("Conversion stopped:\nmore than ") + c.limit + " records\n");
    }
  }
}

TEST(MaxRecords, RejectsANonPositiveLimit) {
  for (const char* bad : {"0", "-3", "many"}) {
    ScratchDir dir;
    WriteFile(dir.File("IN.DXF"), ManyLines(1));
    const ToolResult r = RunTool({"--max-records", bad, dir.File("IN.DXF"), dir.File("OUT.ZRG")});
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_FALSE(FileExists(dir.File("OUT.ZRG"))) << bad;
  }
}

// Blocks that fan out ten times over twenty levels: without a limit such a
// run would not end in any useful time.
TEST(MaxRecords, BoundsAFanOutOfNestedBlocks) {
  if (!BlocksWork()) GTEST_SKIP() << "blocks are not expanded yet";
  std::vector<Group> g = {{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {8, "0"},     {2, "L0"},
                          {70, "0"},      {10, "0"},     {20, "0"},    {0, "POINT"}, {8, "0"},
                          {10, "0"},      {20, "0"},     {0, "ENDBLK"}};
  for (int level = 1; level <= 20; ++level) {
    g.insert(g.end(),
             {{0, "BLOCK"}, {8, "0"}, {2, Numbered("L", level)}, {70, "0"}, {10, "0"}, {20, "0"}});
    for (int k = 0; k < 10; ++k) {
      g.insert(g.end(), {{0, "INSERT"},
                         {8, "0"},
                         {2, Numbered("L", level - 1)},
                         {10, std::to_string(k)},
                         {20, "0"}});
    }
    g.push_back({0, "ENDBLK"});
  }
  g.insert(g.end(), {{0, "ENDSEC"},
                     {0, "SECTION"},
                     {2, "ENTITIES"},
                     {0, "INSERT"},
                     {8, "0"},
                     {2, "L20"},
                     {10, "0"},
                     {20, "0"},
                     {0, "ENDSEC"},
                     {0, "EOF"}});
  ScratchDir dir;
  WriteFile(dir.File("FAN.DXF"), Dxf(g));
  const ToolResult r =
      RunTool({"-q", "--max-records", "5000", dir.File("FAN.DXF"), dir.File("FAN.ZRG")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("more than 5000 records"), std::string::npos) << r.err;
  EXPECT_EQ(dir.List(), std::vector<std::string>{"FAN.DXF"});
}

// An empty block inserted in nested arrays of 32767 by 32767 cells, a
// drawing of 290 bytes: more than 10^18 copies that write nothing. It ends
// by itself, with blocks in memory or read from their files.
const char* const kEmptyFanOut =
    "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  8\n0\n  2\nE\n"
    " 70\n0\n 10\n0\n 20\n0\n  0\nENDBLK\n  0\nBLOCK\n  8\n0\n"
    "  2\nA\n 70\n0\n 10\n0\n 20\n0\n  0\nINSERT\n  8\n0\n"
    "  2\nE\n 10\n0\n 20\n0\n 70\n32767\n 71\n32767\n  0\nENDBLK\n"
    "  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n  0\nINSERT\n  8\n0\n"
    "  2\nA\n 10\n0\n 20\n0\n 70\n32767\n 71\n32767\n  0\nENDSEC\n"
    "  0\nEOF\n";

TEST(MaxCopies, AnEmptyFanOutEndsByItself) {
  for (const char* memory : {"16M", "0"}) {
    ScratchDir dir;
    WriteFile(dir.File("FAN.DXF"), kEmptyFanOut);
    const ToolResult r =
        RunTool({"-q", "--block-memory", memory, dir.File("FAN.DXF"), dir.File("FAN.ZRG")});
    EXPECT_EQ(r.status, 0) << memory << ": " << r.err;
    EXPECT_EQ(ReadFile(dir.File("FAN.ZRG")).size(), 796u) << memory;
  }
}

// Ten cells of a block of one POINT: ten copies.
std::string TenCopies() {
  return Dxf({{0, "SECTION"},  {2, "BLOCKS"}, {0, "BLOCK"},  {8, "0"},      {2, "P"},
              {70, "0"},       {10, "0"},     {20, "0"},     {0, "POINT"},  {8, "0"},
              {10, "0"},       {20, "0"},     {0, "ENDBLK"}, {0, "ENDSEC"}, {0, "SECTION"},
              {2, "ENTITIES"}, {0, "INSERT"}, {8, "0"},      {2, "P"},      {10, "0"},
              {20, "0"},       {70, "10"},    {44, "1"},     {0, "ENDSEC"}, {0, "EOF"}});
}

TEST(MaxCopies, StopsARunBeyondTheLimitAndCleansUp) {
  const LimitCase cases[] = {{nullptr, true}, {"10", true}, {"9", false}, {"1", false}};
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.limit ? c.limit : "default limit");
    ScratchDir dir;
    WriteFile(dir.File("IN.DXF"), TenCopies());
    std::vector<std::string> args = {"-q", dir.File("IN.DXF"), dir.File("OUT.ZRG")};
    if (c.limit) args.insert(args.begin(), {"--max-copies", c.limit});
    const ToolResult r = RunTool(args);
    EXPECT_EQ(r.status, c.ok ? 0 : 1) << r.err;
    EXPECT_EQ(dir.List().size(), c.ok ? 2u : 1u);
    if (!c.ok) {
      EXPECT_EQ(r.err,
                std::string("Conversion stopped:\nmore than ") + c.limit + " block copies\n");
    }
  }
}

// Every budget gives the same file; a budget is a size (a number with an
// optional unit of 1024: K, M, G, with or without B or iB).
TEST(BlockMemory, TheBudgetChangesNothingButMemory) {
  std::string reference;
  for (const char* memory : {"0", "1", "300", "4K", "64kib", "16M", "1G"}) {
    ScratchDir dir;
    WriteFile(dir.File("IN.DXF"), TenCopies());
    const ToolResult r =
        RunTool({"-q", "--block-memory", memory, dir.File("IN.DXF"), dir.File("OUT.ZRG")});
    EXPECT_EQ(r.status, 0) << memory << ": " << r.err;
    const std::string zrg = ReadFile(dir.File("OUT.ZRG"));
    if (reference.empty()) reference = zrg;
    EXPECT_EQ(zrg, reference) << memory;
  }
  for (const char* bad : {"-1", "lots", "1.5x", ""}) {
    ScratchDir dir;
    WriteFile(dir.File("IN.DXF"), TenCopies());
    const ToolResult r = RunTool({"--block-memory", bad, dir.File("IN.DXF"), dir.File("OUT.ZRG")});
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_FALSE(FileExists(dir.File("OUT.ZRG"))) << bad;
  }
  for (const char* bad : {"0", "-3", "many"}) {
    ScratchDir dir;
    WriteFile(dir.File("IN.DXF"), TenCopies());
    const ToolResult r = RunTool({"--max-copies", bad, dir.File("IN.DXF"), dir.File("OUT.ZRG")});
    EXPECT_EQ(r.status, 2) << bad;
  }
}

// Two drawings that both define DOOR, one as a line, one as a circle.
std::string DoorDrawing(const char* entity) {
  std::vector<Group> g = {{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {8, "0"},
                          {2, "DOOR"},    {70, "0"},     {10, "0"},    {20, "0"}};
  if (std::string(entity) == "LINE") {
    g.insert(g.end(), {{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}});
  } else {
    g.insert(g.end(), {{0, "CIRCLE"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}});
  }
  g.insert(g.end(), {{0, "ENDBLK"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}});
  for (int i = 0; i < 200; ++i) {
    g.insert(g.end(), {{0, "INSERT"}, {8, "0"}, {2, "DOOR"}, {10, std::to_string(i)}, {20, "0"}});
  }
  g.insert(g.end(), {{0, "ENDSEC"}, {0, "EOF"}});
  return Dxf(g);
}

std::string Relative(const std::string& text, const std::string& dir) {
  std::string out;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(dir, from)) != std::string::npos; from = at + dir.size()) {
    out.append(text, from, at - from);
    out += "T";
  }
  out.append(text, from, std::string::npos);
  return out;
}

// A directory converted side by side gives the files and messages of the
// serial run, in name order, and keeps the blocks of different drawings
// apart even when they share a name.
TEST(ParallelBatch, SameFilesAndMessagesAsSerial) {
  ScratchDir in;
  WriteFile(in.File("A_LINE.DXF"), DoorDrawing("LINE"));
  WriteFile(in.File("B_CIRCLE.DXF"), DoorDrawing("CIRCLE"));
  WriteFile(in.File("C_BROKEN.DXF"), ManyLines(3).substr(0, 40));  // ends inside a line
  WriteFile(in.File("D_LINES.dxf"), ManyLines(3000));
  WriteFile(in.File("E_BADSECTION.DXF"), "  0\nSECTION\n  2\nNOTHING\n");
  WriteFile(in.File("F_SAME.DXF"), ManyLines(2));
  WriteFile(in.File("F_SAME.dxf"), ManyLines(3));  // the same target as F_SAME.DXF
  for (int i = 0; i < 6; ++i) {
    WriteFile(in.File(Numbered("G", i) + ".DXF"), DoorDrawing(i % 2 ? "LINE" : "CIRCLE"));
  }

  ScratchDir serial, parallel;
  const ToolResult s = RunTool({"-j", "1", in.path(), serial.path()});
  const ToolResult p = RunTool({"-j", "4", in.path(), parallel.path()});
  EXPECT_EQ(s.status, 1);
  EXPECT_EQ(p.status, s.status);
  EXPECT_EQ(Relative(p.err, parallel.path()), Relative(s.err, serial.path()));
  // F_SAME.dxf would give the target F_SAME.DXF gave: it fails instead.
  EXPECT_NE(s.err.find("F_SAME.dxf\ndxf2zrg: "), std::string::npos) << s.err;
  EXPECT_EQ(Relative(p.out, parallel.path()), Relative(s.out, serial.path()));
  EXPECT_NE(s.err.find("C_BROKEN.DXF\nError 7:"), std::string::npos) << s.err;
  EXPECT_LT(s.err.find("C_BROKEN"), s.err.find("E_BADSECTION"));

  ASSERT_EQ(parallel.List(), serial.List());  // no private directory left
  for (const std::string& name : serial.List()) {
    EXPECT_EQ(ReadFile(parallel.File(name)), ReadFile(serial.File(name))) << name;
  }
  if (BlocksWork()) {
    // Each drawing got its own DOOR: a line record or an ellipse.
    const auto lineDoor = Records(ReadFile(parallel.File("A_LINE.ZRG")));
    const auto circleDoor = Records(ReadFile(parallel.File("B_CIRCLE.ZRG")));
    ASSERT_EQ(lineDoor.size(), 200u);
    ASSERT_EQ(circleDoor.size(), 200u);
    EXPECT_NE(lineDoor[0].size(), circleDoor[0].size());
  }
}

TEST(ParallelBatch, StopOnErrorStillStopsAtTheFirstFailureInNameOrder) {
  ScratchDir in, out;
  WriteFile(in.File("A.DXF"), ManyLines(1));
  WriteFile(in.File("B.DXF"), "garbage\n");
  WriteFile(in.File("C.DXF"), ManyLines(1));
  const ToolResult r = RunTool({"-q", "-j", "4", "--stop-on-error", in.path(), out.path()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(out.List(), std::vector<std::string>{"A.ZRG"});
}

}  // namespace
}  // namespace dz::test
