// Block files: the name hash, the file format, probing, and that the block
// directory holds nothing of the run afterwards but what was there before.
#include "blocks/block_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "convert/convert_file.h"
#include "support/blocks_support.h"
#include "support/forwarding_files.h"
#include "support/memfs_support.h"

namespace dz::test {
namespace {

TEST(BlockNameHash, KnownNames) {
  const struct {
    const char* name;
    uint32_t hash;
  } cases[] = {
      {"DOOR", 0x2f2fbe0e},     {"CHAIR", 0x2f3b640f},     {"WINDOW", 0x32d4b3df},
      {"A", 0x15973eff},        {"*X1", 0x18947e8b},       {"", 0x15553f20},
      {"\xC4RMEL", 0x358e367a}, {"ABCD1XYZW", 0x3acaefd6}, {"ABCD2XYZW", 0x3acaefd6},
  };
  for (const auto& c : cases) EXPECT_EQ(BlockNameHash(c.name), c.hash) << c.name;
  EXPECT_NE(BlockNameHash("door"), BlockNameHash("DOOR"));
}

// The block file as it stands just before the run deletes it: six header
// lines, the entity lines as read (blanks kept, comments gone), 0/EOB, all
// with CR LF.
TEST(BlockFile, HoldsTheLinesAsRead) {
  const std::string dxf =
      "  0\nSECTION\n  2\nBLOCKS\n"
      "  0\nBLOCK\n  8\n0\n  2\nDOOR\n 70\n0\n 10\n1.5\n 20\n-2\n  3\nDOOR\n"
      "  0\n   LINE  \n999\na comment\n  8\n0\n 10\n0\n 20\n0\n 11\n1\n 21\n1\n"
      "  0\nENDBLK\n  8\n0\n"
      "  0\nBLOCK\n  2\nEMPTY\n 70\n64\n 10\n2.5\n 20\n0\n  0\nENDBLK\n"
      "  0\nENDSEC\n"
      "  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n  0\nEOF\n";
  RunResult r = Convert(dxf);
  ASSERT_TRUE(r.ok) << r.messages.at(0);
  EXPECT_TRUE(r.leftOver.empty());
  ASSERT_EQ(r.removed.count("2f2fbe0e.BLK"), 1u);
  EXPECT_EQ(r.removed["2f2fbe0e.BLK"],
            "1\r\nDOOR\r\n1\r\n1.500000000000\r\n1\r\n-2.000000000000\r\n"
            "  0\r\n   LINE  \r\n  8\r\n0\r\n 10\r\n0\r\n 20\r\n0\r\n 11\r\n1\r\n 21\r\n1\r\n"
            "  0\r\nEOB\r\n");
  char empty[16];
  std::snprintf(empty, sizeof empty, "%08x.BLK", BlockNameHash("EMPTY"));
  EXPECT_EQ(r.removed[empty],
            "1\r\nEMPTY\r\n1\r\n2.500000000000\r\n1\r\n0.000000000000\r\n  0\r\nEOB\r\n");
}

TEST(BlockFile, EmptyBlocksSectionCreatesNothing) {
  RunResult r = Convert(BlocksAndEntities({}, Line("0", "0", "1", "1")));
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(r.removed.empty());
  EXPECT_TRUE(r.leftOver.empty());
}

// ABCD1XYZW and ABCD2XYZW share a hash: the second goes to the next value,
// and each INSERT finds its own block. Of two blocks with one name, the first
// counts.
TEST(BlockFile, ProbingTellsCollidingAndRepeatedNamesApart) {
  RunResult r = Convert(
      BlocksAndEntities({Block("ABCD1XYZW", "0", "0", PointAt("1", "0")),
                         Block("ABCD2XYZW", "0", "0", PointAt("2", "0")),
                         Block("ABCD1XYZW", "0", "0", PointAt("3", "0"))},
                        Join({Insert("ABCD2XYZW", "0", "0"), Insert("ABCD1XYZW", "0", "0")})));
  ASSERT_TRUE(r.ok) << r.messages.at(0);
  EXPECT_EQ(r.removed.size(), 3u);
  EXPECT_NE(r.removed["3acaefd6.BLK"].find("ABCD1XYZW"), std::string::npos);
  EXPECT_NE(r.removed["3acaefd7.BLK"].find("ABCD2XYZW"), std::string::npos);
  EXPECT_NE(r.removed["3acaefd8.BLK"].find("ABCD1XYZW"), std::string::npos);
  auto lines = LineRecords(r.zrg);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_DOUBLE_EQ(lines[0].x1, 2 * 25.3995);
  EXPECT_DOUBLE_EQ(lines[1].x1, 1 * 25.3995);
}

// Files of other runs or other programs that happen to carry a block file's
// name in the target directory, and links at such names, are never written,
// followed, read as a block or deleted: the run's block files are in its
// private directory.
TEST(BlockFile, ForeignFilesAtBlockNamesAreLeftAlone) {
  ScratchDir dir;
  ScratchDir elsewhere;
  const std::string planted =
      "1\r\nDOOR\r\n1\r\n0.0\r\n1\r\n0.0\r\n  0\r\nPOINT\r\n  8\r\n0\r\n 10\r\n99\r\n 20\r\n99\r\n"
      "  0\r\nEOB\r\n";
  WriteFile(dir.File("2f2fbe0e.BLK"), planted);
  WriteFile(elsewhere.File("victim"), "keep me");
  ASSERT_EQ(::symlink(elsewhere.File("victim").c_str(), dir.File("2f2fbe0f.BLK").c_str()), 0);

  RunResult r = Convert(
      BlocksAndEntities({Block("DOOR", "0", "0", PointAt("1", "2"))}, Insert("DOOR", "0", "0")),
      {.dir = &dir});
  ASSERT_TRUE(r.ok) << r.messages.at(0);
  auto lines = LineRecords(r.zrg);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_DOUBLE_EQ(lines[0].x1, 25.3995);
  EXPECT_DOUBLE_EQ(lines[0].y1, 2 * 25.3995);
  ASSERT_EQ(r.removed.size(), 1u);
  EXPECT_NE(r.removed["2f2fbe0e.BLK"], planted);
  EXPECT_EQ(ReadFile(dir.File("2f2fbe0e.BLK")), planted);
  EXPECT_EQ(ReadFile(elsewhere.File("victim")), "keep me");
  EXPECT_TRUE(FileExists(dir.File("2f2fbe0f.BLK")));
  EXPECT_TRUE(r.leftOver.empty());
}

// Errors while the BLOCKS section is read: the message, and no block file
// left behind, the one being written included.
TEST(BlocksSection, Errors) {
  const std::vector<Group> door = Block("DOOR", "0", "0", Line("0", "0", "1", "1"));
  const struct {
    const char* what;
    std::vector<Group> groups;  // after 0/SECTION, 2/BLOCKS
    std::string message;
  } cases[] = {
      {"no 0 group first", {{2, "X"}}, "Error 10:\nIncorrect group\nin lines 5-6"},
      {"an entity other than BLOCK", Join({door, Line("0", "0", "1", "1")}),
       "Error 10:\nIncorrect group\nin lines 33-34"},
      {"flags missing",
       {{0, "BLOCK"}, {2, "B"}, {10, "0"}, {20, "0"}, {0, "ENDBLK"}},
       "Error 18:\nIncomplete block definition\nin lines 5-12"},
      {"base point twice",
       {{0, "BLOCK"}, {2, "B"}, {70, "0"}, {10, "0"}, {10, "0"}},
       "Error 13:\nGroup appears twice\nat lines 11 and 13"},
      {"base point no number",
       {{0, "BLOCK"}, {2, "B"}, {70, "0"}, {10, "x"}},
       "Error 5:\nNot a double value\nin line 12"},
      {"a layer named ENDBLK",
       {{0, "BLOCK"}, {2, "B"}, {70, "0"}, {10, "0"}, {20, "0"}, {0, "POINT"}, {8, "ENDBLK"}},
       "Error 10:\nIncorrect group\nin lines 17-18"},
      // Its "%.12f" text would be longer than a line of the block file may be.
      {"base point too large",
       {{0, "BLOCK"}, {2, "B"}, {70, "0"}, {10, "0"}, {20, "-1e241"}},
       "Error 21:\nIllegal value in line 14"},
      {"input ends inside a block",
       Join({door, {{0, "BLOCK"}, {2, "B"}, {70, "0"}, {10, "0"}, {20, "0"}, {0, "LINE"}}}),
       "Error 7:\nUnexpected end of input file"},
  };
  for (const auto& c : cases) {
    std::vector<Group> all = {{0, "SECTION"}, {2, "BLOCKS"}};
    all.insert(all.end(), c.groups.begin(), c.groups.end());
    std::string dxf = Dxf(all);
    if (std::string(c.what) != "input ends inside a block")
      dxf += Dxf({{0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}, {0, "ENDSEC"}, {0, "EOF"}});
    const int fdsBefore = OpenDescriptorCount();
    RunResult r = Convert(dxf);
    EXPECT_FALSE(r.ok) << c.what;
    ASSERT_EQ(r.messages.size(), 1u) << c.what;
    EXPECT_EQ(r.messages[0], c.message) << c.what;
    EXPECT_TRUE(r.leftOver.empty()) << c.what;
    EXPECT_EQ(r.openFilesAfter, fdsBefore) << c.what;
  }
}

TEST(BlocksSection, BaseCoordinateOfALineLengthIsStoredAndReadBack) {
  // 1e241 gives 242 digits, a point and 12 decimals: 255 characters, the
  // longest line there is (-1e241 is one too many, above).
  RunResult r = Convert(
      BlocksAndEntities({Block("B", "1e241", "0", PointAt("0", "0"))}, Insert("B", "0", "0")));
  ASSERT_TRUE(r.ok) << r.messages.at(0);
  char name[16];
  std::snprintf(name, sizeof name, "%08x.BLK", BlockNameHash("B"));
  const std::string& file = r.removed[name];
  const std::size_t start = file.find("1\r\n", 6) + 3;
  EXPECT_EQ(file.find("\r\n", start) - start, 255u);
  auto lines = LineRecords(r.zrg);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_DOUBLE_EQ(lines[0].x1, -1e241 * 25.3995);
}

// A target directory whose path leaves no room for the run's files (here
// reached through a link, as a path given directly is shorter) fails when
// the run starts, whether the drawing has blocks or not: Error 15 and the
// reason, nothing made.
TEST(BlocksSection, RunDirectoryPathTooLongIsError15AtTheStart) {
  const std::string deep = "/" + std::string(kMaxNativePathLength - 20, 'd');
  for (bool blocks : {true, false}) {
    SCOPED_TRACE(blocks ? "with blocks" : "without blocks");
    MemFiles files;
    files.Put(deep + "/other", "");  // the directory exists
    files.Put(kMemSource, blocks ? BlocksAndEntities({Block("B", "0", "0", {})}, {})
                                 : EntitiesOnly(Line("0", "0", "1", "1")));
    files.PutLink(kMemTarget, deep + "/OUT.ZRG");
    RecordingHooks hooks;
    Conversion run(hooks, files);
    SetRunPaths(run, kMemSource, kMemTarget);
    EXPECT_FALSE(ConvertFile(run));
    EXPECT_EQ(hooks.messages,
              std::vector<std::string>{"Error 15:\nError opening temporary file 0\n"});
    EXPECT_EQ(files.Names(), (std::vector<std::string>{deep + "/other", kMemSource, kMemTarget}));
    EXPECT_TRUE(files.Directories().empty());
  }
}

// A target directory of 250 characters, which the block files of a run once
// did not fit beside, takes drawings with blocks and without alike.
TEST(BlocksSection, LongTargetDirectoryTakesBlocks) {
  ScratchDir dir;
  const std::string sub = dir.File(std::string(250 - dir.path().size() - 1, 'd'));
  ASSERT_EQ(::mkdir(sub.c_str(), 0700), 0);
  const std::string target = sub + "/O";
  ASSERT_EQ(sub.size(), 250u);
  WriteFile(dir.File("IN.DXF"),
            BlocksAndEntities({Block("B", "0", "0", PointAt("1", "1"))}, Insert("B", "0", "0")));
  RecordingHooks hooks;
  auto run = std::make_unique<Conversion>(hooks, SystemFiles());
  SetRunPaths(*run, dir.File("IN.DXF").c_str(), target.c_str());
  EXPECT_TRUE(ConvertFile(*run)) << hooks.messages.at(0);
  EXPECT_EQ(LineRecords(ReadFile(target)).size(), 1u);
  ::unlink(target.c_str());
  ::rmdir(sub.c_str());
}

// Block files under names that hash alike, and under names that other files
// of the block directory hold or give up while the run goes on.

bool IsBlockFile(const char* path) {
  const std::size_t n = std::strlen(path);
  return n > 4 && std::strcmp(path + n - 4, ".BLK") == 0;
}

// The system's files, counting what is done to block files.
class CountingFiles : public ForwardingFiles {
 public:
  FileHandle OpenRead(const char* p) override {
    if (IsBlockFile(p)) ++blockOpens;
    return ForwardingFiles::OpenRead(p);
  }
  CreateStatus CreateNew(const char* p, FileHandle* h) override {
    if (IsBlockFile(p)) ++blockCreates;
    return ForwardingFiles::CreateNew(p, h);
  }
  bool Exists(const char* p) override {
    if (IsBlockFile(p)) ++blockExistsTests;
    return ForwardingFiles::Exists(p);
  }

  long blockOpens = 0;
  long blockCreates = 0;
  long blockExistsTests = 0;
};

// Removes a file once the drawing's line counter has passed a given line.
class RemovingHooks : public RecordingHooks {
 public:
  RemovingHooks(std::string path, int32_t afterLine) : path_(std::move(path)), after_(afterLine) {}
  void KeepCounterAlive(int32_t lineCount) override {
    RecordingHooks::KeepCounterAlive(lineCount);
    if (lineCount > after_ && !path_.empty()) {
      std::remove(path_.c_str());
      path_.clear();
    }
  }

 private:
  std::string path_;
  int32_t after_;
};

struct Outcome {
  bool ok = false;
  std::vector<std::string> messages;
  std::string zrg;
};

Outcome ConvertWith(const ScratchDir& dir, const std::string& dxf, Hooks& hooks, FileService& files,
                    std::size_t blockMemory = kDefaultBlockMemory) {
  const std::string source = dir.File("IN.DXF");
  const std::string target = dir.File("OUT.ZRG");
  WriteFile(source, dxf);
  auto run = std::make_unique<Conversion>(hooks, files);
  Blocks(*run).MemoryBudget = blockMemory;
  SetRunPaths(*run, source.c_str(), target.c_str());
  Outcome o;
  o.ok = ConvertFile(*run);
  if (FileExists(target)) o.zrg = ReadFile(target);
  return o;
}

std::size_t LineBreaks(const std::string& text) {
  std::size_t n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

std::string HashName(const char* blockName) {
  char name[16];
  std::snprintf(name, sizeof name, "%08x.BLK", BlockNameHash(blockName));
  return name;
}

// Another program's file held DOOR's first name while the blocks were
// stored, and is gone by the time the INSERT looks for DOOR: the block is
// still found where it was stored.
TEST(BlockStore, ForeignFileGoneBeforeTheInsert) {
  ScratchDir dir;
  const std::string foreign = dir.File(HashName("DOOR"));
  WriteFile(foreign, "not a block file");

  const std::string blocks = Dxf(Join({{{0, "SECTION"}, {2, "BLOCKS"}},
                                       Block("DOOR", "0", "0", PointAt("1", "2")),
                                       {{0, "ENDSEC"}}}));
  std::vector<Group> entities = {{0, "SECTION"}, {2, "ENTITIES"}};
  // Enough groups before the INSERT for the line counter to be kept alive
  // after the BLOCKS section.
  for (int i = 0; i < 8; ++i) entities = Join({entities, PointAt("0", "0")});
  entities = Join({entities, Insert("DOOR", "0", "0"), {{0, "ENDSEC"}, {0, "EOF"}}});

  RemovingHooks hooks(foreign, static_cast<int32_t>(LineBreaks(blocks)));
  CountingFiles files;
  Outcome o = ConvertWith(dir, blocks + Dxf(entities), hooks, files);
  ASSERT_TRUE(o.ok) << hooks.messages.at(0);
  EXPECT_FALSE(FileExists(foreign));
  auto lines = LineRecords(o.zrg);
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_DOUBLE_EQ(lines[8].x1, 25.3995);
  EXPECT_DOUBLE_EQ(lines[8].y1, 2 * 25.3995);
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"IN.DXF", "OUT.ZRG"}));
}

// Many block names that hash alike (only their first and last four
// characters count), each inserted once. Every INSERT reads its own block
// and no other, and storing a block does not try again every name the blocks
// before it took. Read from their files, each block file is opened once;
// kept in memory, none is opened.
TEST(BlockStore, ManyNamesThatHashAlike) {
  constexpr int kBlocks = 300;
  std::vector<std::vector<Group>> blocks;
  std::vector<Group> inserts;
  for (int i = 0; i < kBlocks; ++i) {
    char name[16], x[8];
    std::snprintf(name, sizeof name, "ABCD%03dXYZW", i);
    std::snprintf(x, sizeof x, "%d", i);
    blocks.push_back(Block(name, "0", "0", PointAt(x, "0")));
    inserts = Join({inserts, Insert(name, "0", "0")});
  }
  for (const std::size_t blockMemory : {std::size_t{0}, kDefaultBlockMemory}) {
    ScratchDir dir;
    // A file of another program at the first of the names.
    WriteFile(dir.File("3acaefd6.BLK"), "not a block file");

    RecordingHooks hooks;
    CountingFiles files;
    Outcome o = ConvertWith(dir, BlocksAndEntities(blocks, inserts), hooks, files, blockMemory);
    ASSERT_TRUE(o.ok) << hooks.messages.at(0);
    auto lines = LineRecords(o.zrg);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kBlocks));
    for (int i = 0; i < kBlocks; ++i)
      EXPECT_DOUBLE_EQ(lines[static_cast<std::size_t>(i)].x1, i * 25.3995) << i;
    EXPECT_EQ(files.blockOpens, blockMemory == 0 ? kBlocks : 0);
    // The foreign file is beside the target, not in the run's own directory.
    EXPECT_EQ(files.blockCreates, kBlocks);
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"3acaefd6.BLK", "IN.DXF", "OUT.ZRG"}));
  }
}

}  // namespace
}  // namespace dz::test
