// The command line and what it leaves: every kind of target, converted,
// failed and interrupted; two runs into one target; a killed run and the
// next; standard output as the target and as the list of converted files;
// workers that cannot start; the lines that explain a message.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/process_support.h"
#include "support/test_support.h"

namespace dz::test {
namespace {

using Ran = ProcessResult;

// dxf2zrg, with the date in the ZRG header fixed.
pid_t Start(Launch l, const ScratchDir& logs) {
  l.env.push_back("SOURCE_DATE_EPOCH=1700000000");
  return StartProgram(DZ_DXF2ZRG, l, logs.path());
}

Ran Wait(pid_t pid, const ScratchDir& logs) {
  return WaitProgram(pid, logs.path());
}

Ran Launched(const Launch& l) {
  ScratchDir logs;
  return Wait(Start(l, logs), logs);
}

bool StartsWith(const std::string& s, const std::string& head) {
  return s.rfind(head, 0) == 0;
}

// Everything below root, by path relative to it: a file's bytes, a link's
// text, or the kind of the entry.
void Walk(const std::string& root, const std::string& rel,
          std::map<std::string, std::string>& into) {
  for (const std::string& name : ListNames(root + "/" + rel)) {
    const std::string path = rel.empty() ? name : rel + "/" + name;
    const std::string full = root + "/" + path;
    struct stat st;
    if (::lstat(full.c_str(), &st) != 0) continue;
    if (S_ISLNK(st.st_mode)) {
      char text[4096];
      const ssize_t n = ::readlink(full.c_str(), text, sizeof text);
      into[path] = "link " + std::string(text, n > 0 ? static_cast<std::size_t>(n) : 0);
    } else if (S_ISDIR(st.st_mode)) {
      into[path] = "directory";
      Walk(root, path, into);
    } else if (S_ISREG(st.st_mode)) {
      into[path] = "file " + ReadFile(full);
    } else {
      into[path] = S_ISFIFO(st.st_mode) ? "fifo" : "device";
    }
  }
}

std::map<std::string, std::string> Snapshot(const ScratchDir& root) {
  std::map<std::string, std::string> all;
  Walk(root.path(), "", all);
  return all;
}

// A drawing with a block, so that block files exist while it converts.
std::string Drawing(int lines) {
  std::string d =
      "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  8\n0\n  2\nDOOR\n 70\n0\n 10\n0\n 20\n0\n"
      "  0\nLINE\n  8\n0\n 10\n0\n 20\n0\n 11\n1\n 21\n1\n  0\nENDBLK\n  0\nENDSEC\n"
      "  0\nSECTION\n  2\nENTITIES\n  0\nINSERT\n  8\n0\n  2\nDOOR\n 10\n1\n 20\n1\n";
  for (int i = 0; i < lines; ++i)
    d += "  0\nLINE\n  8\n0\n 10\n" + std::to_string(i) + "\n 20\n0\n 11\n1\n 21\n1\n";
  return d + "  0\nENDSEC\n  0\nEOF\n";
}

const std::string kGood = Drawing(3);
const std::string kBad = EntitiesOnly({{0, "LINE"}, {8, "0"}, {10, "0"}});

// What dxf2zrg makes of dxf as a target named name.
std::string Reference(const std::string& dxf, const std::string& name = "OUT.ZRG") {
  ScratchDir dir;
  WriteFile(dir.File("IN.DXF"), dxf);
  const Ran r = Launched({{"-q", dir.File("IN.DXF"), dir.File(name)}});
  EXPECT_EQ(r.status, 0) << r.err;
  return ReadFile(dir.File(name));
}

// A run reading its drawing from a FIFO: it waits in the middle of the
// drawing, its target file and its block file made, until it is given the
// rest or stopped.
class PausedRun {
 public:
  // target: where the run writes; runDirParent: where its private directory
  // appears (the directory of the file the target names).
  PausedRun(const ScratchDir& sources, const std::string& name, const std::string& target,
            const std::string& runDirParent)
      : fifo_(sources.File(name)) {
    EXPECT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
    pid_ = Start({{"-q", fifo_, target}}, logs_);
    writer_ = ::open(fifo_.c_str(), O_WRONLY);
    const std::string whole = Drawing(2000);
    rest_ = whole.substr(whole.size() / 2);
    const std::string head = whole.substr(0, whole.size() / 2);
    EXPECT_EQ(::write(writer_, head.data(), head.size()), static_cast<ssize_t>(head.size()));
    EXPECT_TRUE(WaitFor([&] {
      for (const std::string& d : ListNames(runDirParent)) {
        if (!StartsWith(d, ".dxf2zrg-")) continue;
        const std::vector<std::string> inside = ListNames(runDirParent + "/" + d);
        bool hasTarget = false, block = false;
        for (const std::string& f : inside) {
          hasTarget = hasTarget || f == "target.zrg";
          block = block || f.size() == 12;
        }
        if (hasTarget && block) return true;
      }
      return false;
    })) << "the run did not get under way";
  }
  ~PausedRun() {
    if (writer_ >= 0) ::close(writer_);
    if (pid_ > 0) Stop(SIGKILL);
    ::unlink(fifo_.c_str());
  }

  static std::string WholeDrawing() { return Drawing(2000); }

  // Gives the rest of the drawing, or another rest.
  Ran Finish() { return Finish(rest_); }
  Ran Finish(const std::string& rest) {
    EXPECT_EQ(::write(writer_, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
    ::close(writer_);
    writer_ = -1;
    return Collect();
  }
  Ran Stop(int sig) {
    ::kill(pid_, sig);
    return Collect();
  }

 private:
  Ran Collect() {
    const Ran r = Wait(pid_, logs_);
    pid_ = -1;
    ::unlink(fifo_.c_str());
    return r;
  }

  ScratchDir logs_;
  std::string fifo_, rest_;
  pid_t pid_ = -1;
  int writer_ = -1;
};

// The kinds of target, each converted, failed and interrupted: what exists
// afterwards is what existed before, but for the file the target names
// after a conversion; a target that cannot be replaced is refused before
// anything is made.
TEST(Targets, EveryKindConvertedFailedAndInterrupted) {
  struct Kind {
    const char* what;
    std::function<bool(const ScratchDir&)> make;  // false: cannot be made here
    const char* replaced;                         // the file a conversion writes, nullptr: refused
    const char* reason;                           // why it is refused
  };
  auto file = [](const char* path, const char* bytes) {
    return [=](const ScratchDir& root) {
      WriteFile(root.File(path), bytes);
      return true;
    };
  };
  auto link = [](const char* path, std::string text, bool absolute) {
    return [=](const ScratchDir& root) {
      const std::string to = absolute ? root.File(text) : text;
      return ::symlink(to.c_str(), root.File(path).c_str()) == 0;
    };
  };
  const Kind kinds[] = {
      {"missing", [](const ScratchDir&) { return true; }, "t/OUT.ZRG", nullptr},
      {"regular", file("t/OUT.ZRG", "the earlier result"), "t/OUT.ZRG", nullptr},
      {"link to a regular file",
       [&](const ScratchDir& root) {
         return file("o/real.ZRG", "the earlier result")(root) &&
                link("t/OUT.ZRG", "o/real.ZRG", true)(root);
       },
       "o/real.ZRG", nullptr},
      {"links in a row, relative",
       [&](const ScratchDir& root) {
         return file("o/real.ZRG", "the earlier result")(root) &&
                link("t/HOP", "../o/real.ZRG", false)(root) &&
                link("t/OUT.ZRG", "HOP", false)(root);
       },
       "o/real.ZRG", nullptr},
      {"dangling link", link("t/OUT.ZRG", "o/new.ZRG", true), "o/new.ZRG", nullptr},
      {"FIFO",
       [](const ScratchDir& root) { return ::mkfifo(root.File("t/OUT.ZRG").c_str(), 0600) == 0; },
       nullptr, "' is a FIFO, not a regular file"},
      {"device node",
       [](const ScratchDir& root) {
         return ::mknod(root.File("t/OUT.ZRG").c_str(), S_IFCHR | 0600, ::makedev(1, 3)) == 0;
       },
       nullptr, "' is a character device, not a regular file"},
      {"directory",
       [](const ScratchDir& root) { return ::mkdir(root.File("t/OUT.ZRG").c_str(), 0700) == 0; },
       nullptr, "': Is a directory"},
      {"link to itself", link("t/OUT.ZRG", "OUT.ZRG", false), nullptr,
       "': Too many levels of symbolic links"},
      {"read-only directory",
       // Whoever may write anywhere (root) has no read-only directory.
       [](const ScratchDir& root) {
         return ::geteuid() != 0 && ::chmod(root.File("t").c_str(), 0500) == 0;
       },
       nullptr, "': Permission denied"},
  };
  const std::string good = Reference(kGood);
  enum class Outcome { Converted, Failed, Interrupted };
  for (const Kind& kind : kinds) {
    for (Outcome outcome : {Outcome::Converted, Outcome::Failed, Outcome::Interrupted}) {
      if (!kind.replaced && outcome == Outcome::Interrupted) continue;  // refused at once
      SCOPED_TRACE(std::string(kind.what) + ", " +
                   (outcome == Outcome::Converted ? "converted"
                    : outcome == Outcome::Failed  ? "failed"
                                                  : "interrupted"));
      ScratchDir root, sources;
      ASSERT_EQ(::mkdir(root.File("t").c_str(), 0700), 0);
      ASSERT_EQ(::mkdir(root.File("o").c_str(), 0700), 0);
      // Some kinds need rights a run here may lack (a device node) or has
      // too many of (root writes into read-only directories).
      if (!kind.make(root)) {
        ::chmod(root.File("t").c_str(), 0700);
        continue;
      }
      const std::map<std::string, std::string> before = Snapshot(root);
      const std::string target = root.File("t/OUT.ZRG");
      std::map<std::string, std::string> expected = before;
      Ran r;
      if (outcome == Outcome::Interrupted) {
        const std::string replaced = root.File(kind.replaced);
        PausedRun run(sources, "SLOW.DXF", target, replaced.substr(0, replaced.rfind('/')));
        r = run.Stop(SIGINT);
        EXPECT_EQ(r.status, 128 + SIGINT);
      } else {
        WriteFile(sources.File("IN.DXF"), outcome == Outcome::Converted ? kGood : kBad);
        r = Launched({{"-q", sources.File("IN.DXF"), target}});
        if (outcome == Outcome::Converted && kind.replaced) {
          EXPECT_EQ(r.status, 0) << r.err;
          expected[kind.replaced] = "file " + good;
        } else {
          EXPECT_EQ(r.status, 1);
        }
        if (!kind.replaced) {
          EXPECT_EQ(r.err, "Error 2:\nError opening file\n\"" + target + "\"\ndxf2zrg: '" +
                               (std::string(kind.what) == "read-only directory" ? root.File("t/")
                                                                                : target) +
                               kind.reason + "\n");
        }
      }
      EXPECT_EQ(Snapshot(root), expected);
      ::chmod(root.File("t").c_str(), 0700);
    }
  }
}

// Two runs into one target at the same time: each writes a file of its
// own, and the target is the whole drawing of the one that finished last;
// a run that fails after the other has finished takes nothing away.
TEST(Targets, TwoRunsIntoOneTargetLeaveOneWholeDrawing) {
  ScratchDir out, sources;
  const std::string target = out.File("OUT.ZRG");
  WriteFile(sources.File("QUICK.DXF"), kGood);
  {
    PausedRun slow(sources, "SLOW.DXF", target, out.path());
    const Ran quick = Launched({{"-q", sources.File("QUICK.DXF"), target}});
    EXPECT_EQ(quick.status, 0) << quick.err;
    EXPECT_EQ(ReadFile(target), Reference(kGood));
    const Ran r = slow.Finish();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(target), Reference(PausedRun::WholeDrawing()));
  }
  {
    PausedRun failing(sources, "FAILING.DXF", target, out.path());
    const Ran quick = Launched({{"-q", sources.File("QUICK.DXF"), target}});
    EXPECT_EQ(quick.status, 0) << quick.err;
    const Ran r = failing.Finish("  0\nLINE\n  8\n0\n  0\nEOF\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ReadFile(target), Reference(kGood));
  }
  EXPECT_EQ(out.List(), std::vector<std::string>{"OUT.ZRG"});
}

// Two runs at the same time into one directory: each keeps to its own
// private directory; neither removes the other's while it runs.
TEST(Targets, ARunLeavesTheDirectoryOfARunStillGoing) {
  ScratchDir out, sources;
  PausedRun slow(sources, "SLOW.DXF", out.File("SLOW.ZRG"), out.path());
  WriteFile(sources.File("QUICK.DXF"), kGood);
  const Ran quick = Launched({{"-q", sources.File("QUICK.DXF"), out.File("QUICK.ZRG")}});
  EXPECT_EQ(quick.status, 0) << quick.err;
  const Ran r = slow.Finish();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(out.List(), (std::vector<std::string>{"QUICK.ZRG", "SLOW.ZRG"}));
  EXPECT_EQ(ReadFile(out.File("SLOW.ZRG")), Reference(PausedRun::WholeDrawing(), "SLOW.ZRG"));
}

// A run killed outright leaves its private directory (its target file, its
// block file, its lock); the next run in that directory removes it, so
// that only finished targets remain. An earlier target stays as it was.
TEST(Targets, AKilledRunIsClearedAwayByTheNext) {
  for (bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "over an earlier target" : "a new target");
    ScratchDir out, sources;
    if (earlier) WriteFile(out.File("KILLED.ZRG"), "the earlier result");
    {
      PausedRun run(sources, "SLOW.DXF", out.File("KILLED.ZRG"), out.path());
      EXPECT_EQ(run.Stop(SIGKILL).status, 128 + SIGKILL);
    }
    const std::vector<std::string> left = out.List();
    EXPECT_EQ(left.size(), earlier ? 2u : 1u);
    WriteFile(sources.File("NEXT.DXF"), kGood);
    const Ran next = Launched({{"-q", sources.File("NEXT.DXF"), out.File("NEXT.ZRG")}});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(out.List(), earlier ? (std::vector<std::string>{"KILLED.ZRG", "NEXT.ZRG"})
                                  : std::vector<std::string>{"NEXT.ZRG"});
    if (earlier) {
      EXPECT_EQ(ReadFile(out.File("KILLED.ZRG")), "the earlier result");
    }
  }
}

// "-" is standard output: the whole file, named after the drawing; its
// files are made in TMPDIR and gone afterwards. A reader that goes away
// makes it Error 3 with the reason.
TEST(Targets, StandardOutput) {
  ScratchDir dir, tmp;
  WriteFile(dir.File("PLAN.DXF"), kGood);
  const std::string tmpdir = "TMPDIR=" + tmp.path();
  const Ran r = Launched({{dir.File("PLAN.DXF"), "-"}, "", -1, {tmpdir}});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, Reference(kGood, "PLAN.ZRG"));
  EXPECT_EQ(tmp.List(), std::vector<std::string>{});

  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  ::close(pipe[0]);  // nobody reads
  ScratchDir logs;
  const Ran closed = Wait(Start({{dir.File("PLAN.DXF"), "-"}, "", pipe[1], {tmpdir}}, logs), logs);
  ::close(pipe[1]);
  EXPECT_EQ(closed.status, 1);
  EXPECT_EQ(closed.err,
            "Error 3:\nError accessing file\n\"-\"\ndxf2zrg: standard output: Broken pipe\n");
  EXPECT_EQ(tmp.List(), std::vector<std::string>{});
  EXPECT_EQ(dir.List(), std::vector<std::string>{"PLAN.DXF"});

  // Standard output takes the drawing or a report, not both.
  const Ran both = Launched({{dir.File("PLAN.DXF"), "-", "--report", "-"}, "", -1, {tmpdir}});
  EXPECT_EQ(both.status, 2);
  EXPECT_EQ(both.out, "");
}

// /dev/stdout names whatever standard output is: a pipe is no file that a
// target can replace (the header would be appended, not rewritten), so it is
// refused and gets nothing; "-" is the way to a pipe.
TEST(Targets, DevStdoutOnAPipeIsRefused) {
  ScratchDir dir, logs;
  WriteFile(dir.File("PLAN.DXF"), kGood);
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const pid_t pid = Start({{dir.File("PLAN.DXF"), "/dev/stdout"}, "", ends[1]}, logs);
  ::close(ends[1]);
  std::string piped;
  char buffer[4096];
  for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
    piped.append(buffer, static_cast<std::size_t>(n));
  ::close(ends[0]);
  const Ran r = Wait(pid, logs);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "Error 2:\nError opening file\n\"/dev/stdout\"\n"
            "dxf2zrg: '/dev/stdout' is a FIFO, not a regular file\n");
  EXPECT_EQ(piped, "");
}

// Every ZRG file of the directory is whole, and nothing else is there.
void ExpectOnlyWholeTargets(const ScratchDir& out) {
  for (const std::string& name : out.List()) {
    ASSERT_TRUE(name.size() > 4 && name.substr(name.size() - 4) == ".ZRG") << name << " left";
    const std::string zrg = ReadFile(out.File(name));
    ASSERT_GE(zrg.size(), 796u) << name;
    EXPECT_EQ(U32At(zrg, 24), zrg.size()) << name << " is not whole";
  }
}

// The list of converted files that cannot be written (its reader went away,
// the disk is full) stops the batch once the drawings in progress are done,
// with exit status 1 and the reason.
TEST(Targets, AListThatCannotBeWrittenStopsTheBatch) {
  ScratchDir in;
  for (int i = 0; i < 6; ++i)
    WriteFile(in.File(std::string(1, static_cast<char>('A' + i)) + ".DXF"), Drawing(20000));
  const struct {
    const char* what;
    const char* jobs;
    std::string reason;
    std::size_t most;  // drawings converted at most: those under way when the first is done
  } cases[] = {
      {"a pipe nobody reads", "2", "Broken pipe", 4},
      {"a full disk", "1", "No space left on device", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir out;
    int ends[2] = {-1, -1};
    if (c.reason == "Broken pipe") {
      ASSERT_EQ(::pipe(ends), 0);
      ::close(ends[0]);  // as a reader that has quit
    } else {
      ends[1] = ::open("/dev/full", O_WRONLY);
      ASSERT_GE(ends[1], 0);
    }
    const Ran r = Launched({{"-j", c.jobs, in.path(), out.path()}, "", ends[1]});
    ::close(ends[1]);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "dxf2zrg: cannot write the list of converted files: " + c.reason + "\n");
    // The first result could not be listed: no drawing after those then
    // under way was started.
    EXPECT_LE(out.List().size(), c.most);
    EXPECT_FALSE(out.List().empty());
    ExpectOnlyWholeTargets(out);
  }
}

// Threads that cannot start (here: the address space holds no thread's
// stack) leave the batch to those that did, or to the program's own
// thread: the files and messages of a serial run, and nothing left over.
TEST(Targets, WorkersThatCannotStartLeaveTheirWorkToTheOthers) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
#endif
  ScratchDir in;
  WriteFile(in.File("A.DXF"), kGood);
  WriteFile(in.File("B.DXF"), kBad);
  WriteFile(in.File("C.DXF"), Drawing(50));
  WriteFile(in.File("D.DXF"), kGood);
  ScratchDir serialOut;
  const Ran serial = Launched({{"-j", "1", in.path(), serialOut.path()}});
  constexpr rlim_t kGiB = rlim_t{1} << 30;
  // Every thread's stack takes a GiB: none fits, or two do.
  for (rlim_t space : {kGiB * 3 / 4, kGiB * 3 + kGiB / 2}) {
    SCOPED_TRACE(space);
    ScratchDir out;
    const Ran r = Launched({{"-j", "4", in.path(), out.path()},
                            "",
                            -1,
                            {},
                            {{RLIMIT_STACK, kGiB}, {RLIMIT_AS, space}}});
    EXPECT_EQ(r.status, serial.status) << r.err;
    auto relative = [](std::string text, const std::string& dir) {
      for (std::size_t at; (at = text.find(dir)) != std::string::npos;)
        text.replace(at, dir.size(), "OUT");
      return text;
    };
    EXPECT_EQ(relative(r.out, out.path()), relative(serial.out, serialOut.path()));
    EXPECT_EQ(r.err, serial.err);
    ASSERT_EQ(out.List(), serialOut.List());
    for (const std::string& name : out.List())
      EXPECT_EQ(ReadFile(out.File(name)), ReadFile(serialOut.File(name))) << name;
  }
}

// After a numbered message, one line of the command line's own where the
// system gave a reason or the drawing shows a cause.
TEST(Targets, ALineExplainsTheMessage) {
  ScratchDir dir;
  using namespace std::string_literals;
  const std::string sentinel = "AutoCAD Binary DXF\r\n\x1a"s + '\0';
  std::string utf16;
  for (char c : kGood) utf16 += std::string(1, c) + '\0';
  WriteFile(dir.File("BINARY.DXF"), sentinel + std::string(200, '\x01'));
  WriteFile(dir.File("BOM.DXF"), "\xEF\xBB\xBF" + kGood);
  WriteFile(dir.File("UTF16.DXF"), "\xFF\xFE" + utf16);
  WriteFile(dir.File("NOBLOCK.DXF"),
            EntitiesOnly({{0, "INSERT"}, {8, "0"}, {2, "DOOR"}, {10, "0"}, {20, "0"}}));
  WriteFile(dir.File("GOOD.DXF"), kGood);
  WriteFile(dir.File("BAD.DXF"), kBad);
  const struct {
    const char* source;
    std::string target;
    std::vector<std::pair<int, rlim_t>> limits;
    std::string err;
  } cases[] = {
      // Its sentinel holds a Ctrl-Z, which ends a text file.
      {"BINARY.DXF",
       "OUT.ZRG",
       {},
       "Error 7:\nUnexpected end of input file\ndxf2zrg: " + dir.File("BINARY.DXF") +
           " is a binary DXF file; only text DXF files are read (save the drawing as text DXF)\n"},
      {"BOM.DXF",
       "OUT.ZRG",
       {},
       "Error 9:\nSyntax error in line\n1 of input file\n"
       "dxf2zrg: " + dir.File("BOM.DXF") +
           " starts with a UTF-8 byte order mark, which R12 reading refuses; --dxf modern reads "
           "it\n"},
      {"UTF16.DXF",
       "OUT.ZRG",
       {},
       "Error 9:\nSyntax error in line\n1 of input file\n"
       "dxf2zrg: " + dir.File("UTF16.DXF") +
           " is UTF-16 (little-endian) text; DXF files are 8-bit or UTF-8 text\n"},
      {"NOBLOCK.DXF",
       "OUT.ZRG",
       {},
       "Error in entities of block\n'DOOR'\nError 15:\nError opening temporary file 16\n"
       "dxf2zrg: the drawing defines no block 'DOOR'\n"},
      {"BAD.DXF", "OUT.ZRG", {}, "Error 19:\nIncomplete entity definition\nin lines 5-10\n"},
      {"GOOD.DXF",
       "nowhere/OUT.ZRG",
       {},
       "Error 2:\nError opening file\n\"" + dir.File("nowhere/OUT.ZRG") + "\"\ndxf2zrg: '" +
           dir.File("nowhere/") + "': No such file or directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    Launch l{{"-q", dir.File(c.source), dir.File(c.target)}};
    l.limits = c.limits;
    const Ran r = Launched(l);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(FileExists(dir.File("OUT.ZRG")));
  }
  // One descriptor for the drawing and none more: the run's lock file in
  // its private directory cannot be made. (The sanitizers need descriptors
  // of their own.)
#if defined(__SANITIZE_ADDRESS__)
  return;
#endif
  const Ran r = Launched(
      {{"-q", dir.File("GOOD.DXF"), dir.File("OUT.ZRG")}, "", -1, {}, {{RLIMIT_NOFILE, 4}}});
  EXPECT_EQ(r.status, 1);
  const std::string head = "Error 2:\nError opening file\n\"" + dir.File("OUT.ZRG") +
                           "\"\ndxf2zrg: '" + dir.File(".dxf2zrg-");
  const std::string tail = "/lock': Too many open files\n";
  EXPECT_TRUE(StartsWith(r.err, head) && r.err.size() == head.size() + 6 + tail.size() &&
              r.err.substr(head.size() + 6) == tail)
      << r.err;
  for (const std::string& name : dir.List()) EXPECT_FALSE(StartsWith(name, ".dxf2zrg-")) << name;
}

// On Linux ":" and "\" are characters of a file name: the drawing name
// keeps them, and the file goes where the path says.
TEST(Targets, ColonsAndBackslashesAreCharactersOfTheName) {
  ScratchDir dir;
  WriteFile(dir.File("IN.DXF"), kGood);
  for (const char* name : {"plan:v2.zrg", "a\\b.zrg", "c:plan.zrg"}) {
    SCOPED_TRACE(name);
    const Ran r = Launched({{"-q", "IN.DXF", name}, dir.path()});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string zrg = ReadFile(dir.File(name));
    ASSERT_EQ(zrg.size(), Reference(kGood).size());
    const std::string drawing(zrg.c_str() + 30);
    EXPECT_EQ(drawing, std::string(name).substr(0, std::string(name).find('.')));
  }
}

// Names from the file system and the drawing reach the terminal with their
// control characters escaped.
TEST(Targets, ControlCharactersInNamesAreEscaped) {
  ScratchDir in, out;
  WriteFile(in.File("bad\x1b[2J.dxf"), kBad);
  WriteFile(in.File("good\x07.dxf"), kGood);
  const Ran r = Launched({{"-j", "1", in.path(), out.path()}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, in.File("bad\\x1B[2J.dxf") +
                       "\nError 19:\nIncomplete entity definition\nin lines 5-10\n");
  EXPECT_NE(r.out.find(in.File("good\\x07.dxf") + " -> " + out.File("good\\x07.ZRG")),
            std::string::npos)
      << r.out;
}

}  // namespace
}  // namespace dz::test
