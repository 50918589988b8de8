// Shared helpers of the tests: scratch directories, DXF text, and a
// conversion whose messages are recorded instead of shown.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/conversion.h"
#include "core/hooks.h"

namespace dz::test {

// Records every message and hook call.
class RecordingHooks : public Hooks {
 public:
  void Beep() override { ++beeps; }
  void ShowMessage(const char* text) override { messages.emplace_back(text); }
  void ShowWaitCursor() override { cursor = "wait"; }
  void ShowArrowCursor() override { cursor = "arrow"; }
  void KeepCounterAlive(int32_t lineCount) override { counterCalls.push_back(lineCount); }

  int beeps = 0;
  std::string cursor;
  std::vector<std::string> messages;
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

// The result of converting DXF text in a scratch directory.
struct ConversionResult {
  bool ok = false;
  std::vector<std::string> messages;  // what the alert boxes showed, in order
  std::string zrg;                    // the target file's bytes, if it exists
  bool targetExists = false;
  std::vector<std::string> leftOver;  // files in the directory besides the DXF and the target
};
ConversionResult ConvertText(const std::string& dxf, const std::string& targetName = "OUT.ZRG");

// Bytes of the ZRG file after its header, split into records by their length
// field.
std::vector<std::string> Records(const std::string& zrg);

// Little-endian field readers on a byte string.
uint16_t U16At(const std::string& bytes, std::size_t offset);
uint32_t U32At(const std::string& bytes, std::size_t offset);
double F64At(const std::string& bytes, std::size_t offset);

}  // namespace dz::test
