// The run's private directory and its target: what a run removes of the
// runs before it (only their unlocked private directories, only the files
// runs put there), where a target of "-" goes, and the reasons that a
// failed file call gives.
#include "convert/run_directory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/convert_file.h"
#include "core/conversion.h"
#include "support/blocks_support.h"
#include "support/test_support.h"

namespace dz::test {
namespace {

const std::string kLine = EntitiesOnly(Line("0", "0", "1", "1"));

TEST(RunDirectory, NamesOfPrivateDirectoriesAndOfTheFilesInThem) {
  const struct {
    const char* name;
    bool dir, file;
  } cases[] = {
      {".dxf2zrg-Ab12Cd", true, false},  {".dxf2zrg-000001", true, false},
      {".dxf2zrg-Ab12C", false, false},  {".dxf2zrg-Ab12Cde", false, false},
      {".dxf2zrg-Ab-2Cd", false, false}, {".dxf2zrg-blocks-Ab12Cd", false, false},
      {"dxf2zrg-Ab12Cd", false, false},  {"lock", false, true},
      {"target.zrg", false, true},       {"2f2fbe0e.BLK", false, true},
      {"2F2FBE0E.BLK", false, false},    {"2f2fbe0e.blk", false, false},
      {"2f2fbe0.BLK", false, false},     {"notes.txt", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsRunDirName(c.name), c.dir) << c.name;
    EXPECT_EQ(IsRunFileName(c.name), c.file) << c.name;
  }
}

// A run removes the private directories that killed runs left beside its
// target, with the files runs put there, and nothing else: not a directory
// whose lock a run holds, not a file of anyone else, not what a link of
// such a name leads to, not a directory of another name.
TEST(RunDirectory, RemovesTheLeftOversOfKilledRunsAndNothingElse) {
  MemFiles files;
  files.Put("/mem/IN.DXF", kLine);
  auto put = [&](const std::string& dir, std::vector<std::string> names) {
    files.PutDirectory(dir);
    for (const std::string& n : names) files.Put(dir + "/" + n, "bytes");
  };
  put("/mem/.dxf2zrg-KILLED", {"lock", "target.zrg", "2f2fbe0e.BLK"});
  put("/mem/.dxf2zrg-FOREIG", {"lock", "target.zrg", "notes.txt"});
  put("/mem/.dxf2zrg-LOCKED", {"lock", "target.zrg", "2f2fbe0e.BLK"});
  put("/mem/.dxf2zrg-EMPTYY", {});
  put("/mem/.dxf2zrg-NOLOCK", {"target.zrg"});
  put("/mem/.dxf2zrg-blocks-OLDONE", {"2f2fbe0e.BLK"});
  put("/mem/dxf2zrg-NOTDOT", {"lock"});
  put("/elsewhere", {"lock", "target.zrg"});
  files.PutLink("/mem/.dxf2zrg-LINKED", "/elsewhere");
  // A run still going holds the lock of its directory.
  const FileHandle held = files.OpenRead("/mem/.dxf2zrg-LOCKED/lock");
  ASSERT_EQ(files.TryLock(held, "/mem/.dxf2zrg-LOCKED/lock"), LockStatus::Locked);

  const RunResult r = Convert(files);
  ASSERT_TRUE(r.ok) << r.messages.at(0);
  files.Close(held);
  EXPECT_EQ(files.Names(), (std::vector<std::string>{
                               "/elsewhere/lock",
                               "/elsewhere/target.zrg",
                               "/mem/.dxf2zrg-FOREIG/notes.txt",
                               "/mem/.dxf2zrg-LINKED",
                               "/mem/.dxf2zrg-LOCKED/2f2fbe0e.BLK",
                               "/mem/.dxf2zrg-LOCKED/lock",
                               "/mem/.dxf2zrg-LOCKED/target.zrg",
                               "/mem/.dxf2zrg-NOLOCK/target.zrg",
                               "/mem/.dxf2zrg-blocks-OLDONE/2f2fbe0e.BLK",
                               "/mem/IN.DXF",
                               "/mem/OUT.ZRG",
                               "/mem/dxf2zrg-NOTDOT/lock",
                           }));
  EXPECT_FALSE(files.HasDirectory("/mem/.dxf2zrg-KILLED"));
  EXPECT_FALSE(files.HasDirectory("/mem/.dxf2zrg-EMPTYY"));
}

// A target of "-" is the stream the caller gave: the whole file is copied
// there once it is finished, named after the drawing; nothing stays in the
// directory the run worked in. A failed run gives the stream nothing.
TEST(RunDirectory, TargetOfADashGoesToTheStream) {
  ScopedEnv epoch("SOURCE_DATE_EPOCH", "0");
  for (bool good : {true, false}) {
    SCOPED_TRACE(good ? "converts" : "fails");
    MemFiles files;
    files.Put("/mem/plan.v2.dxf", good ? kLine : EntitiesOnly({{0, "LINE"}, {8, "0"}}));
    files.PutDirectory("/tmp");
    FileHandle stream = kNoFile;
    ASSERT_EQ(files.CreateNew("/mem/stdout", &stream), CreateStatus::Created);
    RecordingHooks hooks;
    Conversion run(hooks, files);
    run.output.StreamHandle = stream;
    run.paths.StreamDirectory.Assign("/tmp/");
    SetRunPaths(run, "/mem/plan.v2.dxf", "-");
    EXPECT_EQ(ConvertFile(run), good);
    files.Close(stream);
    EXPECT_EQ(files.Names(), (std::vector<std::string>{"/mem/plan.v2.dxf", "/mem/stdout"}));
    EXPECT_EQ(files.Directories(), std::vector<std::string>{"/tmp"});
    const std::string& out = files.Get("/mem/stdout");
    if (!good) {
      EXPECT_EQ(out, "");
      continue;
    }
    ASSERT_EQ(out.size(), 922u);
    EXPECT_EQ(U32At(out, 24), 922u);
    EXPECT_EQ(std::string(out.c_str() + 30), "plan");
  }
}

// Without a stream "-" is a name like any other: one without a directory.
TEST(RunDirectory, DashWithoutAStreamIsError1) {
  MemFiles files;
  files.Put("/mem/IN.DXF", kLine);
  const RunResult r = Convert(files, "/mem/IN.DXF", "-");
  EXPECT_REPORT(r, "Error 1:\nIllegal command line\nparameters or filename");
}

// A failed file call names its file and the system's reason on a line of
// its own; a cause found in the drawing is named too.
TEST(RunDirectory, FailuresGiveTheirReason) {
  const std::string blocks = BlocksAndEntities({Block("DOOR", "0", "0", Line("0", "0", "1", "1"))},
                                               Insert("DOOR", "0", "0"));
  struct Case {
    const char* what;
    std::string dxf;
    std::size_t room;  // bytes the files may grow by (0: no limit)
    const char* target;
    std::string message;  // the numbered one
    std::string reason;
  } cases[] = {
      {"no drawing", "", 0, "/mem/OUT.ZRG", "Error 2:\nError opening file\n\"/mem/NONE.DXF\"",
       "'/mem/NONE.DXF': No such file or directory"},
      {"no directory", kLine, 0, "/nowhere/OUT.ZRG",
       "Error 2:\nError opening file\n\"/nowhere/OUT.ZRG\"",
       "'/nowhere/': No such file or directory"},
      {"a directory", kLine, 0, "/mem/SUB", "Error 2:\nError opening file\n\"/mem/SUB\"",
       "'/mem/SUB': Is a directory"},
      {"a FIFO", kLine, 0, "/mem/FIFO.ZRG", "Error 2:\nError opening file\n\"/mem/FIFO.ZRG\"",
       "'/mem/FIFO.ZRG' is a FIFO, not a regular file"},
      {"a device", kLine, 0, "/mem/NULL", "Error 2:\nError opening file\n\"/mem/NULL\"",
       "'/mem/NULL' is a character device, not a regular file"},
      {"a read-only directory", kLine, 0, "/ro/OUT.ZRG",
       "Error 2:\nError opening file\n\"/ro/OUT.ZRG\"", "'/ro/': Permission denied"},
      {"the drawing itself", kLine, 0, "/mem/SAME.ZRG",
       "Error 2:\nError opening file\n\"/mem/SAME.ZRG\"", "'/mem/SAME.ZRG' is the drawing itself"},
      {"a full disk", kLine, 100, "/mem/OUT.ZRG",
       "Error 3:\nError accessing file\n\"/mem/OUT.ZRG\"",
       "'/mem/OUT.ZRG': No space left on device"},
      {"a full disk for a block", blocks, 10, "/mem/OUT.ZRG",
       "Error 16:\nError accessing temporary file ",
       "'/mem/.dxf2zrg-000001/2f2fbe0e.BLK': No space left on device"},
      {"an undefined block", EntitiesOnly(Insert("DOOR", "0", "0")), 0, "/mem/OUT.ZRG",
       "Error 15:\nError opening temporary file 16\n", "the drawing defines no block 'DOOR'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemFiles files;
    const char* source = c.dxf.empty() ? "/mem/NONE.DXF" : "/mem/IN.DXF";
    if (!c.dxf.empty()) files.Put(source, c.dxf);
    files.PutDirectory("/mem/SUB");
    files.PutSpecial("/mem/FIFO.ZRG", FileKind::Fifo);
    files.PutSpecial("/mem/NULL", FileKind::CharDevice);
    files.PutLink("/mem/SAME.ZRG", "IN.DXF");
    files.PutDirectory("/ro");
    files.SetReadOnly("/ro");
    if (c.room != 0) files.SetSizeLimit(c.dxf.size() + c.room);
    RecordingHooks hooks;
    Conversion run(hooks, files);
    SetRunPaths(run, source, c.target);
    EXPECT_FALSE(ConvertFile(run));
    // An INSERT's block is named first.
    ASSERT_FALSE(hooks.messages.empty());
    EXPECT_EQ(hooks.messages.back(), c.message);
    EXPECT_EQ(hooks.reasons, std::vector<std::string>{c.reason});
    EXPECT_EQ(files.Directories(), (std::vector<std::string>{"/mem/SUB", "/ro"}));
    EXPECT_EQ(files.OpenHandles(), 0);
  }
}

// Names from the drawing and from the file system are shown with their
// control characters escaped, in the messages and in the reasons.
TEST(RunDirectory, ControlCharactersInNamesAreEscaped) {
  MemFiles files;
  files.Put("/mem/IN.DXF",
            BlocksAndEntities({Block("A\x1b[2JB", "0", "0", {{0, "LINE"}, {8, "0"}})},
                              Insert("A\x1b[2JB", "0", "0")));
  RunResult r = Convert(files);
  EXPECT_EQ(r.messages, (std::vector<std::string>{"Error in entities of block\n'A\\x1B[2JB'",
                                                  "Error 19:\nIncomplete entity definition\n"
                                                  "in lines 1-4"}));
  RecordingHooks hooks;
  Conversion run(hooks, files);
  SetRunPaths(run, "/mem/bad\r\n.dxf", "/mem/OUT.ZRG");
  EXPECT_FALSE(ConvertFile(run));
  EXPECT_EQ(hooks.messages,
            std::vector<std::string>{"Error 2:\nError opening file\n\"/mem/bad\\x0D\\x0A.dxf\""});
  EXPECT_EQ(hooks.reasons,
            std::vector<std::string>{"'/mem/bad\\x0D\\x0A.dxf': No such file or directory"});
}

}  // namespace
}  // namespace dz::test
