// In-memory files with fault injection.
#include "platform/memfs/mem_files.h"

#include <algorithm>
#include <cstring>

namespace dz {
namespace {

constexpr FileHandle kFirstHandle = 3;  // as if 0 to 2 were taken

}  // namespace

const char* FileCallName(FileCall call) {
  static const char* const kNames[kFileCallKinds] = {
      "OpenRead", "Create", "CreateNew", "OpenReadWrite", "Read", "Write", "Close", "Remove"};
  return kNames[static_cast<int>(call)];
}

void MemFiles::Put(const std::string& path, std::string bytes) {
  files_[path] = std::make_shared<std::string>(std::move(bytes));
}

const std::string& MemFiles::Get(const std::string& path) const {
  static const std::string kNone;
  auto it = files_.find(path);
  return it == files_.end() ? kNone : *it->second;
}

std::vector<std::string> MemFiles::Names() const {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files_) names.push_back(name);
  return names;
}

int MemFiles::OpenHandles() const {
  return static_cast<int>(
      std::count_if(handles_.begin(), handles_.end(),
                    [](const std::unique_ptr<Open>& h) { return h != nullptr; }));
}

void MemFiles::FailNth(FileCall kind, int n) {
  failAt_[static_cast<int>(kind)] = counts_[static_cast<int>(kind)] + n;
}

void MemFiles::FailCall(int n) {
  failTotalAt_ = totalCount_ + n;
}

void MemFiles::ClearFaults() {
  std::fill(std::begin(counts_), std::end(counts_), 0);
  std::fill(std::begin(failAt_), std::end(failAt_), 0);
  totalCount_ = 0;
  failTotalAt_ = 0;
  faultsHit_ = 0;
  budget_ = 0;
  sizeLimit_ = SIZE_MAX;
  readChunk_ = 0;
}

bool MemFiles::Hit(FileCall call, const std::string& path) {
  const int kind = static_cast<int>(call);
  ++totalCount_;
  ++counts_[kind];
  bool failed = false;
  if (failAt_[kind] != 0 && counts_[kind] == failAt_[kind]) {
    failAt_[kind] = 0;
    failed = true;
  }
  if (failTotalAt_ != 0 && totalCount_ == failTotalAt_) {
    failTotalAt_ = 0;
    failed = true;
  }
  if (budget_ != 0 && totalCount_ > budget_ && call != FileCall::Remove) failed = true;
  if (failed) ++faultsHit_;
  if (logging_) log_.push_back({call, path, failed});
  return failed;
}

FileHandle MemFiles::NewHandle(const std::string& path, std::shared_ptr<std::string> bytes,
                               bool canRead, bool canWrite) {
  auto open = std::make_unique<Open>();
  open->path = path;
  open->bytes = std::move(bytes);
  open->canRead = canRead;
  open->canWrite = canWrite;
  for (std::size_t i = 0; i < handles_.size(); ++i) {
    if (!handles_[i]) {
      handles_[i] = std::move(open);
      return static_cast<FileHandle>(i) + kFirstHandle;
    }
  }
  handles_.push_back(std::move(open));
  return static_cast<FileHandle>(handles_.size() - 1) + kFirstHandle;
}

MemFiles::Open* MemFiles::Find(FileHandle file) {
  if (file < kFirstHandle) return nullptr;
  const std::size_t i = static_cast<std::size_t>(file - kFirstHandle);
  return i < handles_.size() ? handles_[i].get() : nullptr;
}

std::size_t MemFiles::TotalSize() const {
  std::size_t total = 0;
  for (const auto& [name, bytes] : files_) total += bytes->size();
  return total;
}

FileHandle MemFiles::OpenRead(const char* path) {
  if (Hit(FileCall::OpenRead, path)) return kNoFile;
  auto it = files_.find(path);
  if (it == files_.end()) return kNoFile;
  return NewHandle(path, it->second, true, false);
}

FileHandle MemFiles::Create(const char* path) {
  if (Hit(FileCall::Create, path)) return kNoFile;
  auto& bytes = files_[path];
  if (bytes)
    bytes->clear();
  else
    bytes = std::make_shared<std::string>();
  return NewHandle(path, bytes, false, true);
}

CreateStatus MemFiles::CreateNew(const char* path, FileHandle* handle) {
  *handle = kNoFile;
  if (Hit(FileCall::CreateNew, path)) return CreateStatus::Failed;
  if (files_.count(path)) return CreateStatus::Exists;
  auto bytes = std::make_shared<std::string>();
  files_[path] = bytes;
  *handle = NewHandle(path, bytes, true, true);
  return CreateStatus::Created;
}

FileHandle MemFiles::OpenReadWrite(const char* path) {
  if (Hit(FileCall::OpenReadWrite, path)) return kNoFile;
  auto it = files_.find(path);
  if (it == files_.end()) return kNoFile;
  return NewHandle(path, it->second, true, true);
}

long MemFiles::Read(FileHandle file, void* buffer, std::size_t size) {
  Open* open = Find(file);
  if (Hit(FileCall::Read, open ? open->path : std::string())) return -1;
  if (!open || !open->canRead) return -1;
  const std::string& bytes = *open->bytes;
  if (open->pos >= bytes.size()) return 0;
  std::size_t n = std::min(size, bytes.size() - open->pos);
  if (readChunk_ != 0) n = std::min(n, readChunk_);
  std::memcpy(buffer, bytes.data() + open->pos, n);
  open->pos += n;
  return static_cast<long>(n);
}

bool MemFiles::Rewind(FileHandle file) {
  Open* open = Find(file);
  if (!open || !open->canRead) return false;
  open->pos = 0;
  return true;
}

long MemFiles::Write(FileHandle file, const void* buffer, std::size_t size) {
  Open* open = Find(file);
  if (Hit(FileCall::Write, open ? open->path : std::string())) return -1;
  if (!open || !open->canWrite) return -1;
  std::string& bytes = *open->bytes;
  std::size_t n = size;
  const std::size_t end = open->pos + size;
  if (end > bytes.size()) {
    // Only growth counts against the limit.
    const std::size_t growth = end - bytes.size();
    const std::size_t total = TotalSize();
    const std::size_t room = total >= sizeLimit_ ? 0 : sizeLimit_ - total;
    if (growth > room) n = size - (growth - room);
  }
  if (open->pos + n > bytes.size()) bytes.resize(open->pos + n);
  std::memcpy(bytes.data() + open->pos, buffer, n);
  open->pos += n;
  return static_cast<long>(n);
}

bool MemFiles::Close(FileHandle file) {
  Open* open = Find(file);
  const bool failed = Hit(FileCall::Close, open ? open->path : std::string());
  if (!open) return false;
  // A failed close still releases the handle, as close(2) does.
  handles_[static_cast<std::size_t>(file - kFirstHandle)].reset();
  return !failed;
}

bool MemFiles::Remove(const char* path) {
  if (Hit(FileCall::Remove, path)) return false;
  return files_.erase(path) != 0;
}

bool MemFiles::Exists(const char* path) {
  return files_.count(path) != 0;
}

bool MemFiles::SameFile(const char* a, const char* b) {
  auto ia = files_.find(a);
  auto ib = files_.find(b);
  return ia != files_.end() && ib != files_.end() && ia->second == ib->second;
}

}  // namespace dz
