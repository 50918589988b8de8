#include "support/memfs_support.h"

#include <cstdlib>
#include <cstring>

#include "convert/convert_file.h"

namespace dz::test {

MemResult ConvertMem(MemFiles& files, const char* source, const char* target) {
  RecordingHooks hooks;
  auto run = std::make_unique<Conversion>(hooks, files);
  MemResult r;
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
  return r;
}

MemResult ConvertMemText(const std::string& dxf) {
  MemFiles files;
  files.Put(kMemSource, dxf);
  return ConvertMem(files);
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

std::string WithoutDates(std::string zrg) {
  // The two 64-byte date texts of the header.
  constexpr std::size_t kDates = 542, kDatesEnd = 670;
  if (zrg.size() >= kDatesEnd) std::memset(zrg.data() + kDates, 0, kDatesEnd - kDates);
  return zrg;
}

}  // namespace dz::test
