// Block files under names that hash alike, and under names that other files
// of the block directory hold or give up while the run goes on.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "blocks/block_store.h"
#include "convert/convert_file.h"
#include "support/blocks_support.h"
#include "support/forwarding_files.h"

namespace dz::test {
namespace {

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
TEST(BlockFileReview, ForeignFileGoneBeforeTheInsert) {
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
TEST(BlockFileReview, ManyNamesThatHashAlike) {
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
    EXPECT_EQ(files.blockCreates, kBlocks + 1);  // the foreign file's name is tried once
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"3acaefd6.BLK", "IN.DXF", "OUT.ZRG"}));
  }
}

}  // namespace
}  // namespace dz::test
