#include "support/blocks_support.h"

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "blocks/block_store.h"
#include "convert/convert_file.h"
#include "platform/files/files.h"
#include "support/forwarding_files.h"

namespace dz::test {
namespace {

bool IsBlockFile(const char* path) {
  const std::size_t n = std::strlen(path);
  return n > 4 && std::strcmp(path + n - 4, ".BLK") == 0;
}

// The system's files, with a copy of each file taken just before it is
// removed, and the failures of block files asked for.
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
    if (FileExists(path)) removed[name] = ReadFile(path);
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

std::vector<Group> Block(const std::string& name, const std::string& baseX,
                         const std::string& baseY, const std::vector<Group>& entities) {
  std::vector<Group> g = {{0, "BLOCK"}, {8, "0"}, {2, name}, {70, "0"}, {10, baseX}, {20, baseY}};
  g.insert(g.end(), entities.begin(), entities.end());
  g.push_back({0, "ENDBLK"});
  g.push_back({8, "0"});
  return g;
}

std::vector<Group> Insert(const std::string& name, const std::string& x, const std::string& y,
                          const std::vector<Group>& more) {
  std::vector<Group> g = {{0, "INSERT"}, {8, "0"}, {2, name}, {10, x}, {20, y}};
  g.insert(g.end(), more.begin(), more.end());
  return g;
}

std::vector<Group> Line(const std::string& x1, const std::string& y1, const std::string& x2,
                        const std::string& y2, const std::vector<Group>& more) {
  std::vector<Group> g = {{0, "LINE"}, {8, "0"}, {10, x1}, {20, y1}, {11, x2}, {21, y2}};
  g.insert(g.end(), more.begin(), more.end());
  return g;
}

std::vector<Group> PointAt(const std::string& x, const std::string& y,
                           const std::vector<Group>& more) {
  std::vector<Group> g = {{0, "POINT"}, {8, "0"}, {10, x}, {20, y}};
  g.insert(g.end(), more.begin(), more.end());
  return g;
}

std::vector<Group> Join(const std::vector<std::vector<Group>>& parts) {
  std::vector<Group> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

std::string BlocksAndEntities(const std::vector<std::vector<Group>>& blocks,
                              const std::vector<Group>& entities) {
  std::vector<Group> all = {{0, "SECTION"}, {2, "BLOCKS"}};
  for (const auto& b : blocks) all.insert(all.end(), b.begin(), b.end());
  all.push_back({0, "ENDSEC"});
  all.push_back({0, "SECTION"});
  all.push_back({2, "ENTITIES"});
  all.insert(all.end(), entities.begin(), entities.end());
  all.push_back({0, "ENDSEC"});
  all.push_back({0, "EOF"});
  return Dxf(all);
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

BlockRunResult ConvertInDir(const ScratchDir& dir, const std::string& dxf,
                            const BlockFaults& faults, std::size_t blockMemory) {
  const std::string source = dir.File("IN.DXF");
  const std::string target = dir.File("OUT.ZRG");
  WriteFile(source, dxf);
  const std::vector<std::string> before = dir.List();
  RecordingHooks hooks;
  CopyOnRemoveFiles files(faults);
  auto run = std::make_unique<Conversion>(hooks, files);
  Blocks(*run).MemoryBudget = blockMemory;
  SetRunPaths(*run, source.c_str(), target.c_str());
  BlockRunResult result;
  result.ok = ConvertFile(*run);
  result.openFilesAfter = OpenDescriptorCount();
  result.messages = hooks.messages;
  if (FileExists(target)) result.zrg = ReadFile(target);
  for (const std::string& name : dir.List())
    if (name != "OUT.ZRG" && std::find(before.begin(), before.end(), name) == before.end())
      result.leftOver.push_back(name);
  result.removed = files.removed;
  return result;
}

BlockRunResult ConvertBlocks(const std::string& dxf, std::size_t blockMemory) {
  ScratchDir dir;
  return ConvertInDir(dir, dxf, {}, blockMemory);
}

std::vector<LineRecord> LineRecords(const std::string& zrg) {
  std::vector<LineRecord> lines;
  for (const std::string& r : Records(zrg)) {
    if (U16At(r, 60) != 1) continue;
    lines.push_back({F64At(r, 92), F64At(r, 100), F64At(r, 110), F64At(r, 118), U32At(r, 64),
                     U32At(r, 68), U16At(r, 86)});
  }
  return lines;
}

}  // namespace dz::test
