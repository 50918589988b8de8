// Hostile input and hostile surroundings: the drawing is never overwritten,
// nothing is created where it was not asked for, limits hold at their edges,
// and block names never reach outside the target directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "convert/convert_file.h"
#include "support/memfs_support.h"

namespace dz::test {
namespace {

struct DiskResult {
  bool ok = false;
  std::vector<std::string> messages;
};

DiskResult ConvertOnDisk(const std::string& source, const std::string& target) {
  RecordingHooks hooks;
  auto run = std::make_unique<Conversion>(hooks, SystemFiles());
  SetRunPaths(*run, source.c_str(), target.c_str());
  DiskResult r;
  r.ok = ConvertFile(*run);
  r.messages = hooks.messages;
  return r;
}

const std::string kOneLine =
    EntitiesOnly({{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}});

// The target names the drawing itself, in whatever spelling: the drawing stays.
TEST(Security, TargetThatIsTheSourceLeavesItIntact) {
  enum class Spelling { Same, DotSegment, SymbolicLink, HardLink };
  for (Spelling spelling :
       {Spelling::Same, Spelling::DotSegment, Spelling::SymbolicLink, Spelling::HardLink}) {
    ScratchDir dir;
    const std::string source = dir.File("IN.DXF");
    WriteFile(source, kOneLine);
    std::string target = source;
    std::vector<std::string> expected = {"IN.DXF"};
    switch (spelling) {
      case Spelling::Same:
        break;
      case Spelling::DotSegment:
        target = dir.path() + "/./IN.DXF";
        break;
      case Spelling::SymbolicLink:
        target = dir.File("OUT.ZRG");
        ASSERT_EQ(::symlink(source.c_str(), target.c_str()), 0);
        expected.push_back("OUT.ZRG");
        break;
      case Spelling::HardLink:
        target = dir.File("OUT.ZRG");
        ASSERT_EQ(::link(source.c_str(), target.c_str()), 0);
        expected.push_back("OUT.ZRG");
        break;
    }
    SCOPED_TRACE(target);
    const DiskResult r = ConvertOnDisk(source, target);
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0], "Error 2:\nError opening file\n\"" + target + "\"");
    EXPECT_EQ(ReadFile(source), kOneLine);
    EXPECT_EQ(dir.List(), expected);
  }
}

TEST(Security, TargetInAMissingDirectoryCreatesNothing) {
  ScratchDir dir;
  WriteFile(dir.File("IN.DXF"), kOneLine);
  const std::string target = dir.File("MISSING/SUB/OUT.ZRG");
  const DiskResult r = ConvertOnDisk(dir.File("IN.DXF"), target);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.messages,
            std::vector<std::string>{"Error 2:\nError opening file\n\"" + target + "\""});
  EXPECT_EQ(dir.List(), std::vector<std::string>{"IN.DXF"});
}

std::string Line(const std::string& x) {
  return EntitiesOnly({{0, "LINE"}, {8, "0"}, {10, x}, {20, "0"}, {11, "1"}, {21, "1"}});
}

std::string LayerTable(int extraLayers, const std::string& firstName = "L") {
  std::vector<Group> g = {{0, "SECTION"},
                          {2, "TABLES"},
                          {0, "TABLE"},
                          {2, "LAYER"},
                          {70, std::to_string(extraLayers + 1)}};
  for (int i = 0; i < extraLayers; ++i) {
    g.insert(g.end(), {{0, "LAYER"},
                       {2, i == 0 ? firstName : "L" + std::to_string(i)},
                       {70, "0"},
                       {62, "1"},
                       {6, "CONTINUOUS"}});
  }
  g.insert(
      g.end(),
      {{0, "ENDTAB"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}, {0, "ENDSEC"}, {0, "EOF"}});
  return Dxf(g);
}

std::string Text(const std::string& text) {
  return EntitiesOnly({{0, "TEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, text}});
}

// Every group of a LINE with its value padded by blanks to 255 characters.
std::string PaddedLine(std::size_t width) {
  auto pad = [&](const std::string& v) { return v + std::string(width - v.size(), ' '); };
  return "  0\nSECTION\n  2\nENTITIES\n" + pad("  0") + "\n" + pad("LINE") + "\n" + pad("  8") +
         "\n" + pad("0") + "\n" + pad(" 10") + "\n" + pad("1.5") + "\n" + pad(" 20") + "\n" +
         pad("-2") + "\n" + pad(" 11") + "\n" + pad("3") + "\n" + pad(" 21") + "\n" + pad("4") +
         "\n  0\nENDSEC\n  0\nEOF\n";
}

struct HostileCase {
  const char* name;
  std::string dxf;
  int error;  // 0: converts
};

TEST(Security, HostileValuesAtTheLimits) {
  const HostileCase cases[] = {
      {"a line of 255 characters", Line("1" + std::string(254, '0').replace(1, 1, ".")), 0},
      {"a line of 256 characters", Line("1" + std::string(255, '0').replace(1, 1, ".")), 8},
      {"every group 255 wide", PaddedLine(255), 0},
      {"every group 256 wide", PaddedLine(256), 8},
      {"layer name of 31", LayerTable(1, std::string(31, 'N')), 0},
      {"layer name of 32", LayerTable(1, std::string(32, 'N')), 14},
      {"256 layers", LayerTable(255), 0},
      {"257 layers", LayerTable(256), 6},
      {"text of 240", Text(std::string(240, 'A')), 0},
      {"text of 241", Text(std::string(241, 'A')), 22},
      {"text translating to 240", Text("%%d" + std::string(239, 'A')), 0},
      {"text translating to 241", Text("%%d" + std::string(240, 'A')), 22},
      {"coordinate 1e308", Line("1e308"), 21},  // overflows when scaled to millimetres
      {"coordinate -1e308", Line("-1e308"), 21},
      {"coordinate 1e306", Line("1e306"), 0},
      {"coordinate 1e309", Line("1e309"), 5},
      {"coordinate -0", Line("-0"), 0},
      {"coordinate 1e-320", Line("1e-320"), 0},
      {"coordinate nan", Line("nan"), 5},
      {"coordinate inf", Line("inf"), 5},
      {"colour 32767", EntitiesOnly({{0, "POINT"}, {8, "0"}, {62, "32767"}, {10, "0"}, {20, "0"}}),
       12},
      {"colour 65539", EntitiesOnly({{0, "POINT"}, {8, "0"}, {62, "65539"}, {10, "0"}, {20, "0"}}),
       4},
      {"colour -32769",
       EntitiesOnly({{0, "POINT"}, {8, "0"}, {62, "-32769"}, {10, "0"}, {20, "0"}}), 4},
      {"group code 65536", "65536\nX\n" + kOneLine, 9},
      {"group code -32769", "-32769\nX\n" + kOneLine, 9},
      {"layer count 65537",
       Dxf({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}, {70, "65537"}}), 4},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = Convert(c.dxf, {.inMemory = true});
    EXPECT_TRUE(r.leftOver.empty());
    EXPECT_EQ(r.openHandles, 0);
    if (c.error == 0) {
      EXPECT_TRUE(r.ok) << (r.messages.empty() ? "" : r.messages.back());
      EXPECT_EQ(U32At(r.zrg, 24), r.zrg.size());
    } else {
      EXPECT_FALSE(r.ok);
      EXPECT_FALSE(r.targetExists);
      EXPECT_TRUE(IsOneNumberedError(r.messages));
      EXPECT_EQ(ErrorNumber(r.messages), c.error) << (r.messages.empty() ? "" : r.messages.back());
    }
  }
}

// True once block definitions are stored and expanded.
bool BlocksWork() {
  const RunResult r = Convert(
      Dxf({{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"},   {8, "0"},        {2, "B"},      {70, "0"},
           {10, "0"},      {20, "0"},     {0, "POINT"},   {8, "0"},        {10, "0"},     {20, "0"},
           {0, "ENDBLK"},  {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}, {0, "INSERT"}, {8, "0"},
           {2, "B"},       {10, "0"},     {20, "0"},      {0, "ENDSEC"},   {0, "EOF"}}),
      {.inMemory = true});
  return r.ok && !Records(r.zrg).empty();
}

std::string BlockAndInsert(const std::string& name) {
  return Dxf({{0, "SECTION"}, {2, "BLOCKS"},  {0, "BLOCK"},    {8, "0"},      {2, name},
              {70, "0"},      {10, "0"},      {20, "0"},       {0, "LINE"},   {8, "0"},
              {10, "0"},      {20, "0"},      {11, "1"},       {21, "1"},     {0, "ENDBLK"},
              {0, "ENDSEC"},  {0, "SECTION"}, {2, "ENTITIES"}, {0, "INSERT"}, {8, "0"},
              {2, name},      {10, "1"},      {20, "1"},       {0, "ENDSEC"}, {0, "EOF"}});
}

// The block file's name, worked out here independently of the block store:
// the name right-aligned in five characters if shorter, its first four and
// last four bytes (signed) weighted and summed in 32 bits.
std::string BlockFileName(const std::string& name) {
  char padded[300];
  std::snprintf(padded, sizeof padded, "%5s", name.c_str());
  const std::string t = padded;
  const std::size_t n = t.size();
  auto b = [&](std::size_t i) {
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(t[i])));
  };
  const uint32_t hash = b(0) * 511u + b(1) * 2048u + b(2) * 8191u + b(3) * 32767u +
                        b(n - 4) * 8388607u + b(n - 3) * 2097151u + b(n - 2) * 524287u +
                        b(n - 1) * 131071u;
  char file[32];
  std::snprintf(file, sizeof file, "%08lx.BLK", static_cast<unsigned long>(hash));
  return file;
}

TEST(Security, BlockFileNamesOfKnownBlocks) {
  EXPECT_EQ(BlockFileName("DOOR"), "2f2fbe0e.BLK");
  EXPECT_EQ(BlockFileName("WINDOW"), "32d4b3df.BLK");
  EXPECT_EQ(BlockFileName("\xC4RMEL"), "358e367a.BLK");
}

// A link planted under the block file's name, pointing at a file elsewhere
// or at nothing, is stepped over: never followed, never replaced.
TEST(Security, PlantedLinkUnderABlockFileNameIsNeverFollowed) {
  if (!BlocksWork()) GTEST_SKIP() << "blocks are not stored yet";
  for (bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "dangling link" : "link to a file");
    ScratchDir dir, elsewhere;
    const std::string victim = elsewhere.File("victim.txt");
    if (!dangling) WriteFile(victim, "precious");
    const std::string planted = dir.File(BlockFileName("DOOR"));
    ASSERT_EQ(::symlink(victim.c_str(), planted.c_str()), 0);
    WriteFile(dir.File("IN.DXF"), BlockAndInsert("DOOR"));

    const DiskResult r = ConvertOnDisk(dir.File("IN.DXF"), dir.File("OUT.ZRG"));
    EXPECT_TRUE(r.ok) << (r.messages.empty() ? "" : r.messages.back());
    EXPECT_EQ(FileExists(victim), !dangling);
    if (!dangling) {
      EXPECT_EQ(ReadFile(victim), "precious");
    }
    struct stat st;
    ASSERT_EQ(::lstat(planted.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(dir.List(), (std::vector<std::string>{BlockFileName("DOOR"), "IN.DXF", "OUT.ZRG"}));
    EXPECT_EQ(elsewhere.List(),
              dangling ? std::vector<std::string>{} : std::vector<std::string>{"victim.txt"});
  }
}

// Whatever the block name holds, the block file is the target directory, eight
// hexadecimal digits and .BLK.
TEST(Security, BlockNamesWithPathCharactersStayInTheTargetDirectory) {
  if (!BlocksWork()) GTEST_SKIP() << "blocks are not stored yet";
  for (const char* name :
       {"../EVIL", "a/b", "..\\..\\x", "/etc/passwd", "C:EVIL", "..", "%s%n", "x.BLK"}) {
    SCOPED_TRACE(name);
    MemFiles files;
    files.Put(kMemSource, BlockAndInsert(name));
    const RunResult r = Convert(files);
    EXPECT_TRUE(r.ok) << (r.messages.empty() ? "" : r.messages.back());
    int created = 0;
    for (const MemFiles::LoggedCall& c : files.Log()) {
      if (c.call != FileCall::CreateNew && !(c.call == FileCall::OpenRead && c.path != kMemSource))
        continue;
      ++created;
      EXPECT_EQ(c.path, std::string(kMemDir) + BlockFileName(name)) << FileCallName(c.call);
    }
    EXPECT_GT(created, 0);
    EXPECT_TRUE(r.leftOver.empty());
  }
}

}  // namespace
}  // namespace dz::test
