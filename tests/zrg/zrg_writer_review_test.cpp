// Failures of the target file: every one is Error 3 naming the target, and
// the run leaves neither the file nor an open descriptor behind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "convert/convert_file.h"
#include "core/conversion.h"
#include "support/blocks_support.h"
#include "support/forwarding_files.h"
#include "support/test_support.h"

namespace dz::test {
namespace {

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

TEST(ZrgWriterReview, EveryFailureOfTheTargetIsError3AndLeavesNothing) {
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
