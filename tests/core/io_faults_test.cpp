// Failing file services: every call of a run is made to fail, one at a time.
// Each failure must give its own numbered message, leave no file behind but
// the drawing (unchanged), close every handle, and leave the next run clean.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "convert/convert_file.h"
#include "core/conversion.h"
#include "support/blocks_support.h"
#include "support/forwarding_files.h"
#include "support/memfs_support.h"
#include "support/test_support.h"

namespace dz::test {
namespace {

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A drawing large enough for several reads (in 4 KB pieces) and several
// writes of the output buffer.
std::string ManyLines(int count) {
  std::vector<Group> groups;
  for (int i = 0; i < count; ++i) {
    const std::string v = std::to_string(i);
    groups.insert(groups.end(), {{0, "LINE"}, {8, "0"}, {10, v}, {20, "0"}, {11, v}, {21, "1"}});
  }
  return EntitiesOnly(groups);
}

std::string WithLayersAndBlocks() {
  return Dxf({{0, "SECTION"}, {2, "TABLES"},   {0, "TABLE"},   {2, "LAYER"},  {70, "1"},
              {0, "LAYER"},   {2, "WALLS"},    {70, "0"},      {62, "3"},     {6, "CONTINUOUS"},
              {0, "ENDTAB"},  {0, "ENDSEC"},   {0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"},
              {8, "0"},       {2, "DOOR"},     {70, "0"},      {10, "0"},     {20, "0"},
              {0, "LINE"},    {8, "WALLS"},    {10, "0"},      {20, "0"},     {11, "1"},
              {21, "1"},      {0, "ENDBLK"},   {0, "BLOCK"},   {8, "0"},      {2, "WINDOW"},
              {70, "0"},      {10, "0"},       {20, "0"},      {0, "INSERT"}, {8, "0"},
              {2, "DOOR"},    {10, "1"},       {20, "1"},      {0, "ENDBLK"}, {0, "ENDSEC"},
              {0, "SECTION"}, {2, "ENTITIES"}, {0, "INSERT"},  {8, "0"},      {2, "WINDOW"},
              {10, "5"},      {20, "5"},       {0, "INSERT"},  {8, "WALLS"},  {2, "DOOR"},
              {10, "2"},      {20, "2"},       {0, "LINE"},    {8, "WALLS"},  {10, "0"},
              {20, "0"},      {11, "3"},       {21, "4"},      {0, "ENDSEC"}, {0, "EOF"}});
}

struct Expected {
  int error;         // 0: the run still succeeds
  std::string path;  // the file that the message names, if any
};

// What a failure of this call must give.
Expected ExpectedFor(const MemFiles::LoggedCall& c) {
  if (EndsWith(c.path, ".BLK")) {
    switch (c.call) {
      case FileCall::CreateNew:
      case FileCall::OpenRead:
        return {15, ""};
      case FileCall::Write:
      case FileCall::Close:
        return {16, ""};
      case FileCall::Read:
        return {7, ""};
      default:
        break;
    }
  } else if (c.path == kMemSource) {
    switch (c.call) {
      case FileCall::OpenRead:
        return {2, kMemSource};
      case FileCall::Read:
        return {7, ""};
      case FileCall::Close:
        return {0, ""};  // the drawing has been read whole
      default:
        break;
    }
  } else if (c.path == kMemTarget) {
    switch (c.call) {
      case FileCall::Create:
        return {2, kMemTarget};
      case FileCall::Write:
      case FileCall::OpenReadWrite:
      case FileCall::Close:
        return {3, kMemTarget};
      default:
        break;
    }
  }
  return {-1, ""};
}

std::string Describe(const MemFiles::LoggedCall& c, int index) {
  return "call " + std::to_string(index) + ": " + FileCallName(c.call) + " " + c.path;
}

class IoFaults : public ::testing::TestWithParam<const char*> {
 protected:
  std::string Drawing() const {
    return std::string(GetParam()) == "lines" ? ManyLines(3000) : WithLayersAndBlocks();
  }
};

TEST_P(IoFaults, EveryCallFailsOnceWithItsMessageAndNothingLeft) {
  const std::string dxf = Drawing();
  MemFiles files;
  files.Put(kMemSource, dxf);
  files.SetReadChunk(4096);
  const RunResult clean = Convert(files);
  ASSERT_TRUE(clean.ok) << (clean.messages.empty() ? "" : clean.messages.back());
  const std::vector<MemFiles::LoggedCall> calls = files.Log();
  if (std::string(GetParam()) == "blocks") {
    int blockCalls = 0;
    for (const auto& c : calls) blockCalls += EndsWith(c.path, ".BLK") ? 1 : 0;
    EXPECT_GE(blockCalls, 8) << "the block files are made, written, read and closed";
  }

  int injected = 0;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].call == FileCall::Remove) continue;  // only the clean-up removes
    const std::string what = Describe(calls[i], static_cast<int>(i + 1));
    const Expected expected = ExpectedFor(calls[i]);
    ASSERT_NE(expected.error, -1) << "unexpected " << what;

    files.Put(kMemSource, dxf);
    files.Remove(kMemTarget);
    files.ClearFaults();
    files.SetReadChunk(4096);
    files.ClearLog();
    files.FailCall(static_cast<int>(i + 1));
    const RunResult r = Convert(files);
    ++injected;

    // The same calls up to the fault: the failing one is the planned one.
    ASSERT_GT(files.Log().size(), i) << what;
    EXPECT_TRUE(files.Log()[i].failed) << what;
    EXPECT_EQ(files.Log()[i].call, calls[i].call) << what;
    EXPECT_EQ(files.Get(kMemSource), dxf) << what;
    EXPECT_EQ(r.openHandles, 0) << what;
    EXPECT_TRUE(r.leftOver.empty()) << what << ": " << r.leftOver.front();
    if (expected.error == 0) {
      EXPECT_TRUE(r.ok) << what;
      EXPECT_EQ(WithoutDates(r.zrg), WithoutDates(clean.zrg)) << what;
      continue;
    }
    EXPECT_FALSE(r.ok) << what;
    EXPECT_FALSE(r.targetExists) << what;
    EXPECT_TRUE(IsOneNumberedError(r.messages)) << what;
    EXPECT_EQ(ErrorNumber(r.messages), expected.error) << what << ": " << r.messages.back();
    if (!expected.path.empty()) {
      EXPECT_NE(r.messages.back().find("\"" + expected.path + "\""), std::string::npos) << what;
    }

    // The next run, without the fault, is as good as the first.
    files.ClearFaults();
    const RunResult again = Convert(files);
    EXPECT_TRUE(again.ok) << what;
    EXPECT_EQ(WithoutDates(again.zrg), WithoutDates(clean.zrg)) << what;
    EXPECT_TRUE(again.leftOver.empty()) << what;
  }
  EXPECT_GT(injected, 0);
}

// A full disk: the files may together grow only to a limit; the first short
// write fails the run (Error 3 for the target, 16 for a block file).
TEST_P(IoFaults, FullDiskAtAnySizeFailsCleanly) {
  const std::string dxf = Drawing();
  MemFiles files;
  files.Put(kMemSource, dxf);
  const RunResult clean = Convert(files);
  ASSERT_TRUE(clean.ok);
  files.Remove(kMemTarget);

  const std::size_t step = clean.zrg.size() > 20000 ? 997 : 7;
  for (std::size_t room = 0; room < clean.zrg.size(); room += step) {
    files.ClearFaults();
    files.SetSizeLimit(dxf.size() + room);
    const RunResult r = Convert(files);
    const std::string what = "room for " + std::to_string(room) + " bytes";
    EXPECT_FALSE(r.ok) << what;
    EXPECT_FALSE(r.targetExists) << what;
    EXPECT_TRUE(r.leftOver.empty()) << what;
    EXPECT_EQ(r.openHandles, 0) << what;
    ASSERT_TRUE(IsOneNumberedError(r.messages)) << what;
    const int n = ErrorNumber(r.messages);
    EXPECT_TRUE(n == 3 || n == 16) << what << ": " << r.messages.back();
  }
  files.ClearFaults();
  files.SetSizeLimit(dxf.size() + clean.zrg.size() + 64 * 1024);
  EXPECT_TRUE(Convert(files).ok);
}

INSTANTIATE_TEST_SUITE_P(Drawings, IoFaults, ::testing::Values("lines", "blocks"));

// A failing Read of the drawing is an unexpected end, wherever it happens.
TEST(IoFaultsRead, ReadErrorMidLineIsError7) {
  MemFiles files;
  files.Put(kMemSource, ManyLines(50));
  files.SetReadChunk(10);
  files.FailNth(FileCall::Read, 37);
  const RunResult r = Convert(files);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.messages, std::vector<std::string>{"Error 7:\nUnexpected end of input file"});
  EXPECT_FALSE(r.targetExists);
}

// Where the reads end must not matter: the same drawing read in pieces of any
// size, CR LF pairs split between two pieces, a lone CR at the end of one,
// gives the same file or the same message.
TEST(IoFaultsRead, PiecesOfAnySizeGiveTheSameResult) {
  std::vector<std::pair<std::string, std::string>> drawings = {
      {"blocks", WithLayersAndBlocks()},
      {"lone CR in a value",
       EntitiesOnly({{0, "LINE"}, {8, "A\rB"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}})},
      {"cut short", ManyLines(3).substr(0, 70)},
  };
  std::string crlf;
  for (char c : WithLayersAndBlocks()) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  drawings.emplace_back("blocks, CR LF", crlf);
  for (const char* file :
       {"gdal__insert-recursive-pair.dxf", "assimp__line_test.dxf", "gdal__polyline_smooth.dxf"}) {
    const std::string path = std::string(DZ_CORPUS_DIR) + "/r12/" + file;
    ASSERT_TRUE(FileExists(path)) << "missing corpus drawing " << path;
    drawings.emplace_back(file, ReadFile(path));
  }
  for (const auto& [name, dxf] : drawings) {
    MemFiles files;
    files.Put(kMemSource, dxf);
    const RunResult whole = Convert(files);
    for (std::size_t piece : {1u, 2u, 3u, 4u, 5u, 7u, 13u, 255u, 256u, 257u}) {
      SCOPED_TRACE(name + " in pieces of " + std::to_string(piece));
      files.Remove(kMemTarget);
      files.ClearFaults();
      files.SetReadChunk(piece);
      const RunResult r = Convert(files);
      EXPECT_EQ(r.ok, whole.ok);
      EXPECT_EQ(r.messages, whole.messages);
      EXPECT_EQ(WithoutDates(r.zrg), WithoutDates(whole.zrg));
      EXPECT_TRUE(r.leftOver.empty());
    }
  }
}

// Failures of the target file: every one is Error 3 naming the target, and
// the run leaves neither the file nor an open descriptor behind.

enum class Fault {
  None,
  ShortWrite,
  FailedWrite,
  ReopenFails,
  RewriteShort,
  CloseFails,
  FinalCloseFails
};

// The system's files, with one failure on the target file.
class FaultyTarget final : public ForwardingFiles {
 public:
  FaultyTarget(std::string target, Fault fault) : target_(std::move(target)), fault_(fault) {}

  FileHandle Create(const char* path) override {
    FileHandle f = ForwardingFiles::Create(path);
    if (target_ == path) created_ = f;
    return f;
  }
  FileHandle OpenReadWrite(const char* path) override {
    if (target_ == path && fault_ == Fault::ReopenFails) return kNoFile;
    FileHandle f = ForwardingFiles::OpenReadWrite(path);
    if (target_ == path) reopened_ = f;
    return f;
  }
  long Write(FileHandle file, const void* buffer, std::size_t size) override {
    const bool shortWrite = (file == created_ && fault_ == Fault::ShortWrite) ||
                            (file == reopened_ && fault_ == Fault::RewriteShort);
    if (file == created_ && fault_ == Fault::FailedWrite) return -1;
    return ForwardingFiles::Write(file, buffer, shortWrite ? size - 1 : size);
  }
  bool Close(FileHandle file) override {
    const bool ok = ForwardingFiles::Close(file);
    if (file == created_ && fault_ == Fault::CloseFails) return false;
    if (file == reopened_ && fault_ == Fault::FinalCloseFails) return false;
    return ok;
  }

 private:
  std::string target_;
  Fault fault_;
  FileHandle created_ = kNoFile, reopened_ = kNoFile;
};

TEST(TargetFileFaults, EveryFailureOfTheTargetIsError3AndLeavesNothing) {
  const Fault faults[] = {Fault::ShortWrite,   Fault::FailedWrite, Fault::ReopenFails,
                          Fault::RewriteShort, Fault::CloseFails,  Fault::FinalCloseFails};
  const std::string dxf =
      EntitiesOnly({{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}});
  for (Fault fault : faults) {
    ScratchDir dir;
    WriteFile(dir.File("IN.DXF"), dxf);
    const std::string target = dir.File("OUT.ZRG");
    FaultyTarget files(target, fault);
    RecordingHooks hooks;
    Conversion run(hooks, files);
    SetRunPaths(run, dir.File("IN.DXF").c_str(), target.c_str());
    const int descriptors = OpenDescriptorCount();
    EXPECT_FALSE(ConvertFile(run)) << static_cast<int>(fault);
    EXPECT_EQ(hooks.messages,
              std::vector<std::string>{"Error 3:\nError accessing file\n\"" + target + "\""})
        << static_cast<int>(fault);
    EXPECT_EQ(dir.List(), std::vector<std::string>{"IN.DXF"}) << static_cast<int>(fault);
    EXPECT_EQ(OpenDescriptorCount(), descriptors) << static_cast<int>(fault);
  }
}

}  // namespace
}  // namespace dz::test
