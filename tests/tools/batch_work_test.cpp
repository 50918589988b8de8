// How the workers of a batch take their drawings, and the target written
// behind while it is converted.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/memfs/mem_files.h"
#include "tools/dxf2zrg/hand_out.h"
#include "tools/dxf2zrg/write_behind.h"

namespace dz::test {
namespace {

TEST(HandOut, LargestFirstWithinWindowsInListOrder) {
  struct Case {
    const char* what;
    std::vector<std::uint64_t> sizes;
    std::size_t window;
    std::vector<std::size_t> order;
  };
  const Case cases[] = {
      {"nothing", {}, 4, {}},
      {"one window, largest first", {10, 30, 20}, 8, {1, 2, 0}},
      {"equal sizes keep list order", {5, 7, 5, 7, 5}, 8, {1, 3, 0, 2, 4}},
      {"windows in turn", {1, 2, 3, 4, 5, 6, 7}, 3, {2, 1, 0, 5, 4, 3, 6}},
      {"a window of 0 is list order", {1, 9, 5}, 0, {0, 1, 2}},
      {"missing drawings (0) last", {0, 12, 0, 3}, 4, {1, 3, 0, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LargestFirst(c.sizes, c.window), c.order);
  }
}

// The write-backs a file service was asked to start: (offset, length).
class WriteBackLog final : public ForwardingFiles {
 public:
  explicit WriteBackLog(FileService& inner) : ForwardingFiles(inner) {}
  bool StartWriteBack(FileHandle, std::uint64_t offset, std::uint64_t length) override {
    started.emplace_back(offset, length);
    return true;
  }
  std::vector<std::pair<std::uint64_t, std::uint64_t>> started;
};

TEST(WriteBehind, OnlyTheRunsTargetIsWrittenBehindStepByStep) {
  constexpr std::uint64_t kStep = kWriteBehindStep;
  constexpr std::uint64_t kChunk = 64 * 1024;  // as the ZRG writer writes
  struct Case {
    const char* path;
    bool enabled;
    std::uint64_t bytes;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> started;
  };
  const Case cases[] = {
      {"/mem/out/.dxf2zrg-aB3dE9/target.zrg",
       true,
       2 * kStep + kChunk,
       {{0, kStep}, {kStep, kStep}}},
      {"/mem/out/.dxf2zrg-aB3dE9/target.zrg", true, kStep - kChunk, {}},
      {".dxf2zrg-aB3dE9/target.zrg", true, kStep, {{0, kStep}}},
      // A target copied to a stream is never synced.
      {"/mem/out/.dxf2zrg-aB3dE9/target.zrg", false, 2 * kStep, {}},
      // Block files are removed unread by the disk; a user's file of that
      // name is no run's target.
      {"/mem/out/.dxf2zrg-aB3dE9/0123abcd.BLK", true, 2 * kStep, {}},
      {"/mem/out/target.zrg", true, 2 * kStep, {}},
  };
  const std::string chunk(kChunk, 'z');
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + (c.enabled ? "" : " (disabled)"));
    MemFiles mem;
    mem.PutDirectory("/mem/out/.dxf2zrg-aB3dE9");
    mem.PutDirectory(".dxf2zrg-aB3dE9");
    WriteBackLog log(mem);
    WriteBehindFiles files(log);
    files.SetEnabled(c.enabled);
    FileHandle h = kNoFile;
    ASSERT_EQ(files.CreateNew(c.path, &h), CreateStatus::Created);
    for (std::uint64_t n = 0; n < c.bytes; n += kChunk)
      ASSERT_EQ(files.Write(h, chunk.data(), chunk.size()), static_cast<long>(kChunk));
    EXPECT_EQ(log.started, c.started);
    // Closed, the handle is no target any more, whatever takes its number.
    EXPECT_TRUE(files.Close(h));
    log.started.clear();
    ASSERT_EQ(files.CreateNew("/mem/out/other.bin", &h), CreateStatus::Created);
    for (std::uint64_t n = 0; n < 2 * kStep; n += kChunk)
      files.Write(h, chunk.data(), chunk.size());
    EXPECT_TRUE(log.started.empty());
    files.Close(h);
  }
}

}  // namespace
}  // namespace dz::test
