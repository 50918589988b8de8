// Shared helpers of the tests: scratch directories, DXF text, and a
// conversion whose messages are recorded instead of shown.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/conversion.h"
#include "core/hooks.h"
#include "platform/memfs/mem_files.h"
#include "zrg/zrg_reader.h"

namespace dz::test {

// Records every message and hook call.
class RecordingHooks : public Hooks {
 public:
  void Beep() override { ++beeps; }
  void ShowMessage(const char* text) override { messages.emplace_back(text); }
  void ShowReason(const char* text) override { reasons.emplace_back(text); }
  void ShowWaitCursor() override { cursor = "wait"; }
  void ShowArrowCursor() override { cursor = "arrow"; }
  void KeepCounterAlive(int32_t lineCount) override { counterCalls.push_back(lineCount); }

  int beeps = 0;
  std::string cursor;
  std::vector<std::string> messages;
  std::vector<std::string> reasons;
  std::vector<int32_t> counterCalls;
};

// A fresh directory below the system's temporary directory, removed with
// everything in it when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Names of the files in the directory, sorted.
  std::vector<std::string> List() const;

 private:
  std::string path_;
};

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  bool had_ = false;
  std::string old_;
};

// Waits until done() holds, for at most a generous while (to catch a hang);
// false when it never did.
template <typename F>
bool WaitFor(F done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Names in a directory, "." and ".." left out, sorted.
std::vector<std::string> ListNames(const std::string& dir);

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);

// DXF text from group pairs: Dxf({{0, "SECTION"}, {2, "ENTITIES"}, ...}).
// Codes are right-aligned in three columns, lines end with LF.
struct Group {
  int code;
  std::string value;
};
std::string Dxf(const std::vector<Group>& groups);
// An ENTITIES section around the given groups, then EOF.
std::string EntitiesOnly(const std::vector<Group>& entityGroups);

// What a conversion did.
struct RunResult {
  bool ok = false;
  std::vector<std::string> messages;  // what the alert boxes showed, in order
  std::string zrg;                    // the target file's bytes, if it exists
  bool targetExists = false;
  // Files that were not there before the run, but the target.
  std::vector<std::string> leftOver;
  // On disk: every block file the run removed, by name, with its bytes just
  // before.
  std::map<std::string, std::string> removed;
  int openFilesAfter = 0;  // on disk: descriptors this process holds after the run
  int openHandles = 0;     // in memory: handles the run left open
  // What the run learnt about its drawing and what it left out.
  DrawingState drawing;
  std::shared_ptr<const RunReport> report;
  uint64_t records = 0;
};

// Failures of the block files to simulate (on disk).
struct BlockFaults {
  bool shortWrite = false;        // writing a block file writes one byte less
  bool failCloseWritten = false;  // closing a written block file fails
  bool failCloseRead = false;     // closing a block file after reading it fails
};

struct RunOptions {
  std::string targetName = "OUT.ZRG";
  // On disk in this directory as IN.DXF (default: a fresh one); files already
  // there stay and are not left over.
  const ScratchDir* dir = nullptr;
  BlockFaults faults;
  bool inMemory = false;  // in fresh in-memory files, as /mem/IN.DXF
  ReadOptions read;       // which reader, strict, units, unmappable characters
  // On disk: the bytes the run's decoded blocks may take (0: every block is
  // read from its file).
  std::size_t blockMemory = kDefaultBlockMemory;
  uint64_t copyLimit = kDefaultCopyLimit;  // on disk: block copies a run may expand
};

// The one run helper: converts dxf into the target and reports everything.
RunResult Convert(const std::string& dxf, const RunOptions& options = {});
// Converts what files hold under source into target (in-memory files, with
// the faults they were told to make).
RunResult Convert(MemFiles& files, const char* source = "/mem/IN.DXF",
                  const char* target = "/mem/OUT.ZRG", const ReadOptions& read = {});

// True when messages are one numbered error, preceded at most by the name of
// the block being expanded.
bool IsOneNumberedError(const std::vector<std::string>& messages);
// The number of the last message ("Error 7:..." gives 7), 0 if none.
int ErrorNumber(const std::vector<std::string>& messages);

// The run failed with one numbered message whose whole text is text (the
// block being expanded may be named first), and left nothing behind.
::testing::AssertionResult IsReport(const char* resultText, const char* textText,
                                    const RunResult& result, const std::string& text);
#define EXPECT_REPORT(result, text) EXPECT_PRED_FORMAT2(::dz::test::IsReport, result, text)

// Number of entries of /proc/self/fd.
int OpenDescriptorCount();

// Bytes of the ZRG file after its header, split into records by their length
// field.
std::vector<std::string> Records(const std::string& zrg);

// One record's bytes read back by the ZRG reader: its header fields and its
// entries by name. A record that the reader cannot take fails the test.
ZrgRecord Fields(const std::string& record);

// Little-endian field readers on a byte string.
uint16_t U16At(const std::string& bytes, std::size_t offset);
uint32_t U32At(const std::string& bytes, std::size_t offset);
double F64At(const std::string& bytes, std::size_t offset);

}  // namespace dz::test
