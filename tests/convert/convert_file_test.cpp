// One conversion run: paths, the order of the sections, files and clean-up.
#include "convert/convert_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "core/conversion.h"
#include "support/forwarding_files.h"
#include "support/test_support.h"

namespace dz::test {
namespace {

const std::vector<Group> kOneLine = {{0, "LINE"}, {8, "0"},  {10, "0"},
                                     {20, "0"},   {11, "1"}, {21, "0"}};

TEST(SplitTargetPath, DirectoryAndDrawingName) {
  struct Case {
    const char* target;
    bool ok;
    const char* tempDir;
    const char* name;
  } cases[] = {
      {"C:\\OUT\\PLAN.ZRG", true, "C:\\OUT\\", "PLAN"},
      {"C:PLAN.ZRG", true, "C:", "PLAN"},
      {"D:\\OUT\\A.B.ZRG", true, "D:\\OUT\\", "A"},
      {"C:\\OUT\\", true, "C:\\OUT\\", ""},
      {"/tmp/out/plan.zrg", true, "/tmp/out/", "plan"},
      {"./plan.zrg", true, "./", "plan"},
      {"/tmp/x.d/plan", true, "/tmp/x.d/", "plan"},  // a dot in the directory is not the name's
      {"PLAN.ZRG", false, "", ""},
      {"", false, "", ""},
  };
  for (const Case& c : cases) {
    PathText dir, name;
    dir.Assign("unset");
    name.Assign("unset");
    EXPECT_EQ(SplitTargetPath(c.target, dir, name), c.ok) << c.target;
    if (c.ok) {
      EXPECT_EQ(dir.View(), c.tempDir) << c.target;
      EXPECT_EQ(name.View(), c.name) << c.target;
    }
  }
}

TEST(SplitTargetPath, LongNameIsCutTo63Characters) {
  std::string target = "/tmp/" + std::string(100, 'n') + ".zrg";
  PathText dir, name;
  ASSERT_TRUE(SplitTargetPath(target, dir, name));
  EXPECT_EQ(name.View(), std::string(63, 'n'));
}

TEST(ConvertFile, TargetWithoutDirectoryIsError1AndTouchesNothing) {
  ScratchDir dir;
  RecordingHooks hooks;
  Conversion run(hooks, SystemFiles());
  WriteFile(dir.File("IN.DXF"), EntitiesOnly({}));
  SetRunPaths(run, dir.File("IN.DXF").c_str(), "PLAN.ZRG");
  EXPECT_FALSE(ConvertFile(run));
  ASSERT_EQ(hooks.messages.size(), 1u);
  EXPECT_EQ(hooks.messages[0], "Error 1:\nIllegal command line\nparameters or filename");
  EXPECT_FALSE(FileExists("PLAN.ZRG"));
  EXPECT_EQ(dir.List(), std::vector<std::string>{"IN.DXF"});
}

TEST(ConvertFile, MissingInputLeavesAnExistingTargetUntouched) {
  ScratchDir dir;
  RecordingHooks hooks;
  Conversion run(hooks, SystemFiles());
  WriteFile(dir.File("OUT.ZRG"), "precious");
  const std::string source = dir.File("NONE.DXF");
  SetRunPaths(run, source.c_str(), dir.File("OUT.ZRG").c_str());
  EXPECT_FALSE(ConvertFile(run));
  ASSERT_EQ(hooks.messages.size(), 1u);
  EXPECT_EQ(hooks.messages[0], "Error 2:\nError opening file\n\"" + source + "\"");
  EXPECT_EQ(ReadFile(dir.File("OUT.ZRG")), "precious");
  EXPECT_EQ(hooks.cursor, "arrow");
}

TEST(ConvertFile, TargetInAMissingDirectoryIsError2ForTheOutput) {
  ScratchDir dir;
  RecordingHooks hooks;
  Conversion run(hooks, SystemFiles());
  WriteFile(dir.File("IN.DXF"), EntitiesOnly({}));
  const std::string target = dir.File("nowhere/OUT.ZRG");
  SetRunPaths(run, dir.File("IN.DXF").c_str(), target.c_str());
  EXPECT_FALSE(ConvertFile(run));
  ASSERT_EQ(hooks.messages.size(), 1u);
  EXPECT_EQ(hooks.messages[0], "Error 2:\nError opening file\n\"" + target + "\"");
  EXPECT_EQ(dir.List(), std::vector<std::string>{"IN.DXF"});
}

TEST(ConvertFile, TargetThatIsTheSourceNeverTruncatesIt) {
  ScratchDir dir;
  RecordingHooks hooks;
  Conversion run(hooks, SystemFiles());
  const std::string dxf = EntitiesOnly(kOneLine);
  WriteFile(dir.File("IN.DXF"), dxf);
  ::symlink("IN.DXF", dir.File("LINK.ZRG").c_str());
  for (const std::string& target :
       {dir.File("IN.DXF"), dir.path() + "/./IN.DXF", dir.File("LINK.ZRG")}) {
    hooks.messages.clear();
    SetRunPaths(run, dir.File("IN.DXF").c_str(), target.c_str());
    EXPECT_FALSE(ConvertFile(run)) << target;
    ASSERT_EQ(hooks.messages.size(), 1u);
    EXPECT_EQ(hooks.messages[0], "Error 2:\nError opening file\n\"" + target + "\"");
    EXPECT_EQ(ReadFile(dir.File("IN.DXF")), dxf);
  }
}

TEST(ConvertFile, SectionOrder) {
  const std::vector<Group> header = {
      {0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1009"}, {0, "ENDSEC"}};
  const std::vector<Group> tables = {{0, "SECTION"}, {2, "TABLES"}, {0, "ENDSEC"}};
  const std::vector<Group> blocks = {{0, "SECTION"}, {2, "BLOCKS"}, {0, "ENDSEC"}};
  const std::vector<Group> entities = {{0, "SECTION"}, {2, "ENTITIES"}, {0, "ENDSEC"}};
  const std::vector<Group> eof = {{0, "EOF"}};
  auto join = [](std::initializer_list<std::vector<Group>> parts) {
    std::vector<Group> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return Dxf(all);
  };
  struct Case {
    const char* what;
    std::string dxf;
    const char* message;  // empty: converts
  } cases[] = {
      {"only ENTITIES", join({entities, eof}), ""},
      {"all four", join({header, tables, blocks, entities, eof}), ""},
      {"with comments between", join({{{999, "c"}}, header, {{999, "c"}}, entities, eof}), ""},
      {"TABLES before HEADER", join({tables, header, entities, eof}),
       "Error 10:\nIncorrect group\nin lines 9-10"},
      {"no ENTITIES", join({header, eof}), "Error 10:\nIncorrect group\nin lines 11-12"},
      {"unknown section", join({{{0, "SECTION"}, {2, "CLASSES"}, {0, "ENDSEC"}}, entities, eof}),
       "Error 10:\nIncorrect group\nin lines 3-4"},
      {"section after ENTITIES", join({entities, {{0, "SECTION"}, {2, "OBJECTS"}}, eof}),
       "Error 10:\nIncorrect group\nin lines 7-8"},
      {"first group not SECTION", join({{{0, "LINE"}}, entities, eof}),
       "Error 10:\nIncorrect group\nin lines 1-2"},
      {"name not in group 2", join({{{0, "SECTION"}, {3, "ENTITIES"}, {0, "ENDSEC"}}, eof}),
       "Error 10:\nIncorrect group\nin lines 3-4"},
      {"HEADER not closed by ENDSEC",
       join({{{0, "SECTION"}, {2, "HEADER"}, {0, "LINE"}}, entities, eof}),
       "Error 10:\nIncorrect group\nin lines 5-6"},
      {"nothing after HEADER", join({header}), "Error 7:\nUnexpected end of input file"},
      {"empty file", "", "Error 7:\nUnexpected end of input file"},
  };
  for (const Case& c : cases) {
    RunResult r = Convert(c.dxf);
    if (*c.message == '\0') {
      EXPECT_TRUE(r.ok) << c.what << ": " << (r.messages.empty() ? "" : r.messages[0]);
      EXPECT_EQ(r.zrg.size(), 796u) << c.what;
    } else {
      EXPECT_FALSE(r.ok) << c.what;
      EXPECT_EQ(r.messages, std::vector<std::string>{c.message}) << c.what;
      EXPECT_FALSE(r.targetExists) << c.what;
    }
    EXPECT_TRUE(r.leftOver.empty()) << c.what;
  }
}

TEST(ConvertFile, AFailedRunDoesNotChangeTheNext) {
  ScopedEnv epoch("SOURCE_DATE_EPOCH", "757501500");
  ScratchDir dir;
  const std::string good = EntitiesOnly(kOneLine);
  WriteFile(dir.File("GOOD.DXF"), good);
  WriteFile(dir.File("BAD.DXF"), EntitiesOnly({{0, "LINE"}, {8, "0"}, {10, "0"}}));

  RecordingHooks hooks;
  Conversion fresh(hooks, SystemFiles());
  SetRunPaths(fresh, dir.File("GOOD.DXF").c_str(), dir.File("A.ZRG").c_str());
  ASSERT_TRUE(ConvertFile(fresh));

  Conversion reused(hooks, SystemFiles());
  SetRunPaths(reused, dir.File("BAD.DXF").c_str(), dir.File("B.ZRG").c_str());
  EXPECT_FALSE(ConvertFile(reused));
  EXPECT_FALSE(FileExists(dir.File("B.ZRG")));
  SetRunPaths(reused, dir.File("GOOD.DXF").c_str(), dir.File("A2.ZRG").c_str());
  ASSERT_TRUE(ConvertFile(reused));
  // The drawing name is the same ("A" and "A2" differ), so compare all but it.
  std::string a = ReadFile(dir.File("A.ZRG")), a2 = ReadFile(dir.File("A2.ZRG"));
  ASSERT_EQ(a.size(), a2.size());
  EXPECT_EQ(a.substr(94), a2.substr(94));
  EXPECT_EQ(a.substr(0, 30), a2.substr(0, 30));
}

TEST(ConvertFile, ErrorAfterTheHeaderRemovesTheOutput) {
  EXPECT_REPORT(Convert(EntitiesOnly({{0, "LINE"}, {8, "0"}, {10, "x"}})),
                "Error 5:\nNot a double value\nin line 10");
}

TEST(ConvertFile, CreatedTargetIsReadableAndWritable) {
  ScratchDir dir;
  RecordingHooks hooks;
  Conversion run(hooks, SystemFiles());
  WriteFile(dir.File("IN.DXF"), EntitiesOnly({}));
  SetRunPaths(run, dir.File("IN.DXF").c_str(), dir.File("OUT.ZRG").c_str());
  ASSERT_TRUE(ConvertFile(run));
  struct stat st;
  ASSERT_EQ(::stat(dir.File("OUT.ZRG").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0600, 0600u);
}

}  // namespace
}  // namespace dz::test

namespace dz::test {
namespace {

// The system's files, except that reading throws as an allocation would.
class ThrowingReads final : public ForwardingFiles {
 public:
  long Read(FileHandle, void*, std::size_t) override { throw std::bad_alloc(); }
};

TEST(ConvertFile, AnUnexpectedFailureStillLeavesNothingBehind) {
  ScratchDir dir;
  WriteFile(dir.File("IN.DXF"), EntitiesOnly({}));
  ThrowingReads files;
  RecordingHooks hooks;
  Conversion run(hooks, files);
  SetRunPaths(run, dir.File("IN.DXF").c_str(), dir.File("OUT.ZRG").c_str());
  EXPECT_THROW(ConvertFile(run), std::bad_alloc);
  EXPECT_EQ(dir.List(), std::vector<std::string>{"IN.DXF"});
  EXPECT_EQ(hooks.cursor, "arrow");
}

// A second look at the conversion run: inputs that are not drawings.

// A directory is no drawing that can be opened: Error 2 for the input, and
// an existing target keeps its bytes.
TEST(ConvertFile, DirectoryAsTheSourceIsError2AndLeavesTheTarget) {
  ScratchDir dir;
  RecordingHooks hooks;
  Conversion run(hooks, SystemFiles());
  const std::string source = dir.File("PLANS.DXF");
  ASSERT_EQ(::mkdir(source.c_str(), 0755), 0);
  WriteFile(dir.File("OUT.ZRG"), "precious");
  SetRunPaths(run, source.c_str(), dir.File("OUT.ZRG").c_str());
  EXPECT_FALSE(ConvertFile(run));
  EXPECT_EQ(hooks.messages,
            std::vector<std::string>{"Error 2:\nError opening file\n\"" + source + "\""});
  EXPECT_EQ(ReadFile(dir.File("OUT.ZRG")), "precious");
}

}  // namespace
}  // namespace dz::test
