#include "support/test_support.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "blocks/block_store.h"
#include "convert/convert_file.h"
#include "support/forwarding_files.h"
#include "zrg/bytes.h"

namespace dz::test {

ScratchDir::ScratchDir() {
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/dz-test-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

ScratchDir::~ScratchDir() {
  for (const std::string& name : List()) {
    std::string p = File(name);
    struct stat st;
    if (::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      std::string cmd = "rm -rf '" + p + "'";
      if (std::system(cmd.c_str()) != 0) {
      }
    } else {
      ::unlink(p.c_str());
    }
  }
  ::rmdir(path_.c_str());
}

std::vector<std::string> ScratchDir::List() const {
  return ListNames(path_);
}

std::vector<std::string> ListNames(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  if (const char* old = std::getenv(name)) {
    had_ = true;
    old_ = old;
  }
  ::setenv(name, value, 1);
}

ScopedEnv::~ScopedEnv() {
  if (had_)
    ::setenv(name_.c_str(), old_.c_str(), 1);
  else
    ::unsetenv(name_.c_str());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::string Dxf(const std::vector<Group>& groups) {
  std::string out;
  char code[16];
  for (const Group& g : groups) {
    std::snprintf(code, sizeof code, "%3d\n", g.code);
    out += code;
    out += g.value;
    out += '\n';
  }
  return out;
}

std::string EntitiesOnly(const std::vector<Group>& entityGroups) {
  std::vector<Group> all = {{0, "SECTION"}, {2, "ENTITIES"}};
  all.insert(all.end(), entityGroups.begin(), entityGroups.end());
  all.push_back({0, "ENDSEC"});
  all.push_back({0, "EOF"});
  return Dxf(all);
}

namespace {

bool IsBlockFile(const char* path) {
  const std::size_t n = std::strlen(path);
  return n > 4 && std::strcmp(path + n - 4, ".BLK") == 0;
}

// The system's files, with a copy of each block file taken just before it
// is removed, and the failures of block files asked for.
class CopyOnRemoveFiles : public ForwardingFiles {
 public:
  explicit CopyOnRemoveFiles(const BlockFaults& faults) : faults_(faults) {}
  FileHandle OpenRead(const char* p) override {
    FileHandle h = ForwardingFiles::OpenRead(p);
    if (h >= 0 && IsBlockFile(p)) read_.push_back(h);
    return h;
  }
  CreateStatus CreateNew(const char* p, FileHandle* h) override {
    CreateStatus s = ForwardingFiles::CreateNew(p, h);
    if (s == CreateStatus::Created && IsBlockFile(p)) written_.push_back(*h);
    return s;
  }
  long Write(FileHandle f, const void* b, std::size_t n) override {
    if (faults_.shortWrite && Holds(written_, f) && n > 0)
      return ForwardingFiles::Write(f, b, n - 1);
    return ForwardingFiles::Write(f, b, n);
  }
  // A failed close still releases the descriptor, as on POSIX.
  bool Close(FileHandle f) override {
    const bool failWritten = faults_.failCloseWritten && Holds(written_, f);
    const bool failRead = faults_.failCloseRead && Holds(read_, f);
    Forget(written_, f);
    Forget(read_, f);
    const bool closed = ForwardingFiles::Close(f);
    return closed && !failWritten && !failRead;
  }
  bool Remove(const char* p) override {
    std::string path = p;
    std::string name = path.substr(path.find_last_of('/') + 1);
    if (IsBlockFile(p) && FileExists(path)) removed[name] = ReadFile(path);
    return ForwardingFiles::Remove(p);
  }

  std::map<std::string, std::string> removed;

 private:
  static bool Holds(const std::vector<FileHandle>& v, FileHandle f) {
    return std::find(v.begin(), v.end(), f) != v.end();
  }
  static void Forget(std::vector<FileHandle>& v, FileHandle f) {
    v.erase(std::remove(v.begin(), v.end(), f), v.end());
  }

  BlockFaults faults_;
  std::vector<FileHandle> written_;  // open block files created by the run
  std::vector<FileHandle> read_;     // open block files opened for reading
};

}  // namespace

namespace {

void KeepFacts(const Conversion& run, RunResult& r) {
  r.drawing = run.drawing;
  r.report = std::make_shared<RunReport>(run.report);
  r.records = run.output.RecordCount;
}

}  // namespace

RunResult Convert(const std::string& dxf, const RunOptions& options) {
  if (options.inMemory) {
    MemFiles files;
    files.Put("/mem/IN.DXF", dxf);
    return Convert(files, "/mem/IN.DXF", "/mem/OUT.ZRG", options.read);
  }
  ScratchDir fresh;
  const ScratchDir& dir = options.dir ? *options.dir : fresh;
  const std::string source = dir.File("IN.DXF");
  const std::string target = dir.File(options.targetName);
  WriteFile(source, dxf);
  const std::vector<std::string> before = dir.List();
  RecordingHooks hooks;
  CopyOnRemoveFiles files(options.faults);
  auto run = std::make_unique<Conversion>(hooks, files);
  run->options = options.read;
  Blocks(*run).MemoryBudget = options.blockMemory;
  Blocks(*run).CopyLimit = options.copyLimit;
  RunResult result;
  if (!SetRunPaths(*run, source.c_str(), target.c_str())) {
    ADD_FAILURE() << "paths too long";
    return result;
  }
  result.ok = ConvertFile(*run);
  result.openFilesAfter = OpenDescriptorCount();
  result.messages = hooks.messages;
  result.targetExists = FileExists(target);
  if (result.targetExists) result.zrg = ReadFile(target);
  for (const std::string& name : dir.List())
    if (name != options.targetName && std::find(before.begin(), before.end(), name) == before.end())
      result.leftOver.push_back(name);
  result.removed = files.removed;
  KeepFacts(*run, result);
  return result;
}

RunResult Convert(MemFiles& files, const char* source, const char* target,
                  const ReadOptions& read) {
  RecordingHooks hooks;
  auto run = std::make_unique<Conversion>(hooks, files);
  run->options = read;
  RunResult r;
  if (!SetRunPaths(*run, source, target)) return r;
  r.ok = ConvertFile(*run);
  r.messages = hooks.messages;
  r.targetExists = files.Has(target);
  if (r.targetExists) r.zrg = files.Get(target);
  for (const std::string& name : files.Names()) {
    if (name != source && name != target) r.leftOver.push_back(name);
  }
  for (const std::string& dir : files.Directories()) r.leftOver.push_back(dir + "/");
  r.openHandles = files.OpenHandles();
  KeepFacts(*run, r);
  return r;
}

bool IsOneNumberedError(const std::vector<std::string>& messages) {
  if (messages.empty() || messages.size() > 2) return false;
  if (messages.size() == 2 && messages[0].rfind("Error in entities of block\n", 0) != 0)
    return false;
  return ErrorNumber(messages) != 0;
}

int ErrorNumber(const std::vector<std::string>& messages) {
  if (messages.empty()) return 0;
  const std::string& m = messages.back();
  if (m.rfind("Error ", 0) != 0) return 0;
  int n = std::atoi(m.c_str() + 6);
  return n >= 1 && n <= 23 && m.find(':') != std::string::npos ? n : 0;
}

::testing::AssertionResult IsReport(const char* resultText, const char* textText,
                                    const RunResult& result, const std::string& text) {
  auto failure = [&]() {
    auto f = ::testing::AssertionFailure();
    f << resultText << " was to report " << textText << " (\"" << text << "\")";
    return f;
  };
  if (result.ok) return failure() << ", but the run succeeded";
  if (!IsOneNumberedError(result.messages)) {
    auto f = failure() << ", but showed " << result.messages.size() << " messages:";
    for (const std::string& m : result.messages) f << "\n  \"" << m << "\"";
    return f;
  }
  if (result.messages.back() != text)
    return failure() << ", but reported \"" << result.messages.back() << "\"";
  if (result.targetExists) return failure() << ", but left the target behind";
  if (!result.leftOver.empty())
    return failure() << ", but left " << result.leftOver[0] << " behind";
  if (result.openHandles != 0)
    return failure() << ", but left " << result.openHandles << " handles open";
  return ::testing::AssertionSuccess();
}

int OpenDescriptorCount() {
  int n = 0;
  if (DIR* d = ::opendir("/proc/self/fd")) {
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') ++n;
    ::closedir(d);
  }
  return n;
}

std::vector<std::string> Records(const std::string& zrg) {
  std::vector<std::string> records;
  std::size_t pos = 796;
  while (pos + 16 <= zrg.size()) {
    uint32_t length = U32At(zrg, pos + 12);
    if (length < 90 || pos + length > zrg.size()) break;
    records.push_back(zrg.substr(pos, length));
    pos += length;
  }
  return records;
}

ZrgRecord Fields(const std::string& record) {
  // The record after a header of zeros: the reader splits records by their
  // own lengths and does not need the header's values for that.
  std::vector<uint8_t> file(kZrgHeaderSize, 0);
  file.insert(file.end(), record.begin(), record.end());
  ZrgFile parsed = ParseZrg(file);
  if (parsed.Records.size() != 1 || !parsed.Problems.empty()) {
    ADD_FAILURE() << "not one readable record: " << record.size() << " bytes";
    return {};
  }
  return parsed.Records[0];
}

uint16_t U16At(const std::string& b, std::size_t o) {
  return GetU16(reinterpret_cast<const uint8_t*>(b.data()) + o);
}
uint32_t U32At(const std::string& b, std::size_t o) {
  return GetU32(reinterpret_cast<const uint8_t*>(b.data()) + o);
}
double F64At(const std::string& b, std::size_t o) { return GetF64(reinterpret_cast<const uint8_t*>(b.data()) + o); }

}  // namespace dz::test
