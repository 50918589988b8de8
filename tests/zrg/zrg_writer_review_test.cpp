// Failures of the target file: every one is Error 3 naming the target, and
// the run leaves neither the file nor an open descriptor behind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "convert/convert_file.h"
#include "core/conversion.h"
#include "support/blocks_support.h"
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
class FaultyTarget final : public FileService {
 public:
  FaultyTarget(std::string target, Fault fault) : target_(std::move(target)), fault_(fault) {}

  FileHandle OpenRead(const char* path) override { return real_.OpenRead(path); }
  FileHandle Create(const char* path) override {
    FileHandle f = real_.Create(path);
    if (target_ == path) created_ = f;
    return f;
  }
  CreateStatus CreateNew(const char* path, FileHandle* handle) override {
    return real_.CreateNew(path, handle);
  }
  FileHandle OpenReadWrite(const char* path) override {
    if (target_ == path && fault_ == Fault::ReopenFails) return kNoFile;
    FileHandle f = real_.OpenReadWrite(path);
    if (target_ == path) reopened_ = f;
    return f;
  }
  long Read(FileHandle file, void* buffer, std::size_t size) override {
    return real_.Read(file, buffer, size);
  }
  long Write(FileHandle file, const void* buffer, std::size_t size) override {
    if (file == created_ && fault_ == Fault::ShortWrite) return real_.Write(file, buffer, size - 1);
    if (file == created_ && fault_ == Fault::FailedWrite) return -1;
    if (file == reopened_ && fault_ == Fault::RewriteShort)
      return real_.Write(file, buffer, size - 1);
    return real_.Write(file, buffer, size);
  }
  bool Rewind(FileHandle file) override { return real_.Rewind(file); }
  bool Close(FileHandle file) override {
    const bool ok = real_.Close(file);
    if (file == created_ && fault_ == Fault::CloseFails) return false;
    if (file == reopened_ && fault_ == Fault::FinalCloseFails) return false;
    return ok;
  }
  bool Remove(const char* path) override { return real_.Remove(path); }
  bool Exists(const char* path) override { return real_.Exists(path); }
  bool SameFile(const char* a, const char* b) override { return real_.SameFile(a, b); }

 private:
  FileService& real_ = SystemFiles();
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
