// The command line as a batch engine drives it: drawings from a list, the
// per-drawing JSON reports, and exit statuses that tell a failed drawing
// from a tool that could not run and from an interrupt.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "support/process_support.h"
#include "support/test_support.h"

namespace dz::test {
namespace {

using nlohmann::json;

const std::string kLine =
    EntitiesOnly({{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}});
const std::string kBroken = EntitiesOnly({{0, "LINE"}, {8, "0"}, {10, "0"}});
const std::string kBadNumber =
    EntitiesOnly({{0, "LINE"}, {8, "0"}, {10, "x"}, {20, "0"}, {11, "1"}, {21, "0"}});
// A drawing with a block, so that block files are made next to the target.
const std::string kWithBlock =
    Dxf({{0, "SECTION"}, {2, "BLOCKS"},  {0, "BLOCK"},    {8, "0"},      {2, "B"},
         {70, "0"},      {10, "0"},      {20, "0"},       {0, "LINE"},   {8, "0"},
         {10, "0"},      {20, "0"},      {11, "1"},       {21, "1"},     {0, "ENDBLK"},
         {0, "ENDSEC"},  {0, "SECTION"}, {2, "ENTITIES"}, {0, "INSERT"}, {8, "0"},
         {2, "B"},       {10, "2"},      {20, "3"},       {0, "ENDSEC"}, {0, "EOF"}});

ProcessResult Dxf2Zrg(const std::vector<std::string>& args, const std::string& cwd = "") {
  return RunProgram(DZ_DXF2ZRG, args, cwd, {"SOURCE_DATE_EPOCH=0"});
}

// The target that converting source alone gives, for comparison.
std::string AloneConverted(const std::string& source, const std::string& name) {
  ScratchDir alone;
  EXPECT_EQ(Dxf2Zrg({source, alone.File(name)}).status, 0);
  return ReadFile(alone.File(name));
}

std::vector<std::string> ListDir(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(path.c_str())) {
    while (dirent* e = ::readdir(dir))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
        names.push_back(e->d_name);
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<json> JsonLines(const std::string& text) {
  std::vector<json> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
  return lines;
}

const json* BySource(const std::vector<json>& reports, const std::string& source) {
  for (const json& r : reports)
    if (r["source"] == source) return &r;
  return nullptr;
}

TEST(Dxf2ZrgList, ConvertsTheListedDrawingsIntoTheTargetDirectory) {
  ScratchDir in, out;
  ::mkdir(in.File("sub").c_str(), 0755);
  WriteFile(in.File("a.dxf"), kLine);
  WriteFile(in.File("sub/b.dxf"), kBroken);
  WriteFile(in.File("c.DXF"), kWithBlock);
  WriteFile(in.File("list"), "a.dxf\nsub/b.dxf\nc.DXF\tC2.zrg\nmissing.dxf\n");
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    ProcessResult r = Dxf2Zrg({"-j", jobs, "--files-from", "list", out.path()}, in.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(out.List(), (std::vector<std::string>{"C2.zrg", "a.ZRG"}));
    EXPECT_EQ(ReadFile(out.File("a.ZRG")), AloneConverted(in.File("a.dxf"), "a.ZRG"));
    EXPECT_EQ(ReadFile(out.File("C2.zrg")), AloneConverted(in.File("c.DXF"), "C2.zrg"));
    // Messages in list order, each after its drawing's path, as in directory mode.
    EXPECT_EQ(r.err,
              "sub/b.dxf\nError 19:\nIncomplete entity definition\nin lines 5-10\n"
              "missing.dxf\nError 2:\nError opening file\n\"missing.dxf\"\n");
    EXPECT_EQ(r.out, "a.dxf -> " + out.File("a.ZRG") + "\nc.DXF -> " + out.File("C2.zrg") +
                         "\n2 converted, 2 failed\n");
    for (const std::string& name : out.List()) ::unlink(out.File(name).c_str());
  }
}

// Without a target directory each target goes beside its source (or where
// its pair names it); workers side by side leave no block file behind.
TEST(Dxf2ZrgList, TargetsBesideTheSources) {
  ScratchDir in;
  ::mkdir(in.File("p").c_str(), 0755);
  ::mkdir(in.File("q").c_str(), 0755);
  std::string list;
  for (const char* dir : {"p", "q"}) {
    for (int i = 0; i < 3; ++i) {
      const std::string name = std::string(dir) + "/d" + std::to_string(i) + ".dxf";
      WriteFile(in.File(name), kWithBlock);
      list += name + "\n";
    }
  }
  WriteFile(in.File("list"), list);
  ProcessResult r = Dxf2Zrg({"-q", "-j", "4", "--list", in.File("list")}, in.path());
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string expected = AloneConverted(in.File("p/d0.dxf"), "d0.ZRG");
  for (const char* dir : {"p", "q"}) {
    EXPECT_EQ(ListDir(in.File(dir)), (std::vector<std::string>{"d0.ZRG", "d0.dxf", "d1.ZRG",
                                                               "d1.dxf", "d2.ZRG", "d2.dxf"}));
  }
  EXPECT_EQ(ReadFile(in.File("q/d0.ZRG")), expected);
}

TEST(Dxf2ZrgList, FromStandardInputSeparatedByNul) {
  ScratchDir in, out;
  WriteFile(in.File("odd\tname\n.dxf"), kLine);
  WriteFile(in.File("b.dxf"), kLine);
  ProcessResult r =
      RunProgram("/bin/sh",
                 {"-c", std::string("printf 'odd\\tname\\n.dxf\\0b.dxf\\0' | '") + DZ_DXF2ZRG +
                            "' -q --files-from - -0 '" + out.path() + "'"},
                 in.path(), {"SOURCE_DATE_EPOCH=0"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(out.List(), (std::vector<std::string>{"b.ZRG", "odd\tname\n.ZRG"}));
}

// Exit status 2: nothing is converted and nothing is made.
TEST(Dxf2ZrgExitStatus, TheToolCouldNotRun) {
  ScratchDir dir;
  WriteFile(dir.File("a.dxf"), kLine);
  WriteFile(dir.File("good.lst"), "a.dxf\n");
  WriteFile(dir.File("bad.lst"), "a.dxf\n\tb.zrg\n");
  WriteFile(dir.File("file"), "");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--files-from", "bad.lst", "."},
       "dxf2zrg: list 'bad.lst', line 2: expected SOURCE or SOURCE<TAB>TARGET\n"},
      {{"--files-from", "none.lst", "."},
       "dxf2zrg: cannot open the list 'none.lst': No such file or directory\n"},
      {{"--files-from", "good.lst", "file"}, "dxf2zrg: 'file' is not a directory\n"},
      {{"--files-from", "good.lst", "a", "b"},
       "dxf2zrg: with --files-from give only TARGET_DIR (try 'dxf2zrg --help')\n"},
      {{"-0", "a.dxf", "a.ZRG"}, "dxf2zrg: --null requires --files-from (try 'dxf2zrg --help')\n"},
      {{"a.dxf"}, "dxf2zrg: TARGET is required (try 'dxf2zrg --help')\n"},
      {{"--report", "no/such/dir/r.json", "a.dxf", "a.ZRG"},
       "dxf2zrg: cannot open the report 'no/such/dir/r.json': No such file or directory\n"},
      {{"--report-append", "no/such/dir/r.jsonl", "a.dxf", "a.ZRG"},
       "dxf2zrg: cannot open the report 'no/such/dir/r.jsonl': No such file or directory\n"},
      {{"--report", "-", "--report-append", "-", "a.dxf", "a.ZRG"},
       "dxf2zrg: --report and --report-append cannot both go to standard output\n"},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& a : c.args) trace += a + " ";
    SCOPED_TRACE(trace);
    ProcessResult r = Dxf2Zrg(c.args, dir.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"a.dxf", "bad.lst", "file", "good.lst"}));
  }
}

TEST(Dxf2ZrgReport, OneDrawing) {
  ScratchDir dir;
  WriteFile(dir.File("bad.dxf"), kBadNumber);
  ProcessResult r =
      Dxf2Zrg({"--report", dir.File("r.json"), dir.File("bad.dxf"), "bad.zrg"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error 5:\nNot a double value\nin line 10\n");  // the report adds nothing
  const json report = json::parse(ReadFile(dir.File("r.json")));
  EXPECT_EQ(report["source"], dir.File("bad.dxf"));
  EXPECT_EQ(report["target"], "bad.zrg");
  EXPECT_EQ(report["status"], "failed");
  EXPECT_EQ(report["exit_code"], 1);
  EXPECT_EQ(report["error"], 5);
  EXPECT_EQ(report["message"], "Error 5:\nNot a double value\nin line 10");
  EXPECT_EQ(report["lines"], (json{{"first", 10}, {"last", 10}}));
  EXPECT_EQ(report["input_bytes"], kBadNumber.size());
  EXPECT_EQ(report["input_lines"], 10);
  EXPECT_EQ(report["mode"], "r12");
  EXPECT_TRUE(report["acadver"].is_null());

  WriteFile(dir.File("ok.dxf"), kWithBlock);
  r = Dxf2Zrg({"--report", "-", dir.File("ok.dxf"), dir.File("ok.zrg")});
  EXPECT_EQ(r.status, 0);
  const json ok = json::parse(r.out);
  EXPECT_EQ(ok["status"], "converted");
  EXPECT_EQ(ok["exit_code"], 0);
  EXPECT_TRUE(ok["error"].is_null() && ok["message"].is_null() && ok["lines"].is_null());
  EXPECT_EQ(ok["records"], 1);
  EXPECT_EQ(ok["objects"], 1);  // the block's LINE
  EXPECT_EQ(ok["input_lines"], std::count(kWithBlock.begin(), kWithBlock.end(), '\n'));
}

// A directory (or a list) gives an array, every drawing in it once; the
// JSON lines of --report-append are added to what the file holds.
TEST(Dxf2ZrgReport, BatchesAndAppendedLines) {
  ScratchDir in, out, logs;
  WriteFile(in.File("a.dxf"), kLine);
  WriteFile(in.File("b.dxf"), kBroken);
  WriteFile(in.File("c.dxf"), kWithBlock);
  WriteFile(logs.File("all.jsonl"), "{\"earlier\":1}\n");
  ProcessResult r = Dxf2Zrg({"-q", "-j", "2", "--report", logs.File("dir.json"), "--report-append",
                             logs.File("all.jsonl"), in.path(), out.path()});
  EXPECT_EQ(r.status, 1);
  const json array = json::parse(ReadFile(logs.File("dir.json")));
  ASSERT_TRUE(array.is_array());
  ASSERT_EQ(array.size(), 3u);
  std::vector<json> reports(array.begin(), array.end());
  ASSERT_NE(BySource(reports, in.File("b.dxf")), nullptr);
  EXPECT_EQ((*BySource(reports, in.File("b.dxf")))["error"], 19);
  EXPECT_EQ((*BySource(reports, in.File("c.dxf")))["status"], "converted");
  EXPECT_EQ((*BySource(reports, in.File("c.dxf")))["target"], out.File("c.ZRG"));

  WriteFile(in.File("list"), in.File("a.dxf") + "\n");
  r = Dxf2Zrg(
      {"--report-append", logs.File("all.jsonl"), "--files-from", in.File("list"), out.path()});
  EXPECT_EQ(r.status, 0);
  const std::vector<json> lines = JsonLines(ReadFile(logs.File("all.jsonl")));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], (json{{"earlier", 1}}));
  EXPECT_EQ(lines[4]["source"], in.File("a.dxf"));

  // On standard output the report has it to itself: no list of converted files.
  r = Dxf2Zrg({"--report-append", "-", in.path(), out.path()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(JsonLines(r.out).size(), 3u) << r.out;
  // An empty batch is an empty array.
  ScratchDir empty;
  r = Dxf2Zrg({"--report", "-", empty.path(), out.path()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "[]\n");
}

// An interrupt removes the drawing in progress and reports it as
// interrupted; the status is the signal's, so that an engine tries again.
TEST(Dxf2ZrgReport, InterruptedDrawing) {
  for (int sig : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(sig);
    ScratchDir dir;
    const std::string fifo = dir.File("slow.dxf");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execl(DZ_DXF2ZRG, DZ_DXF2ZRG, "--report-append", dir.File("r.jsonl").c_str(), fifo.c_str(),
              dir.File("slow.zrg").c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    const int writer = ::open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    const std::string head = "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\n0\n";
    ASSERT_EQ(::write(writer, head.data(), head.size()), static_cast<ssize_t>(head.size()));
    for (int i = 0; i < 6000 && !FileExists(dir.File("slow.zrg")); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(FileExists(dir.File("slow.zrg")));
    ASSERT_EQ(::kill(pid, sig), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::close(writer);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_FALSE(FileExists(dir.File("slow.zrg")));
    const std::vector<json> lines = JsonLines(ReadFile(dir.File("r.jsonl")));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["status"], "interrupted");
    EXPECT_EQ(lines[0]["exit_code"], 128 + sig);
    EXPECT_EQ(lines[0]["message"],
              std::string("interrupted by ") + (sig == SIGHUP ? "SIGHUP" : "SIGTERM"));
  }
}

}  // namespace
}  // namespace dz::test
