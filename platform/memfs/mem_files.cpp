// In-memory files with fault injection.
#include "platform/memfs/mem_files.h"

#include <errno.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace dz {
namespace {

constexpr FileHandle kFirstHandle = 3;  // as if 0 to 2 were taken
constexpr int kMaxLinks = 40;           // links followed in a row, as on Linux

std::string WithoutSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string ParentOf(const std::string& path) {
  const std::string p = WithoutSlash(path);
  const std::size_t slash = p.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : p.substr(0, slash);
}

bool IsBelow(const std::string& path, const std::string& dir) {
  if (dir == "/") return path.size() > 1 && path[0] == '/';
  return path.size() > dir.size() + 1 && path.compare(0, dir.size(), dir) == 0 &&
         path[dir.size()] == '/';
}

}  // namespace

const char* FileCallName(FileCall call) {
  static const char* const kNames[kFileCallKinds] = {"OpenRead",
                                                     "CreateNew",
                                                     "Read",
                                                     "Write",
                                                     "WriteAt",
                                                     "Sync",
                                                     "Close",
                                                     "TryLock",
                                                     "Remove",
                                                     "Rename",
                                                     "KindOf",
                                                     "ReadLink",
                                                     "MakeTempDirectory",
                                                     "RemoveDirectory",
                                                     "ListDirectory"};
  return kNames[static_cast<int>(call)];
}

void MemFiles::Put(const std::string& path, std::string bytes) {
  links_.erase(path);
  auto node = std::make_shared<Node>();
  node->bytes = std::move(bytes);
  files_[path] = std::move(node);
}

void MemFiles::PutSpecial(const std::string& path, FileKind kind) {
  Put(path, "");
  files_[path]->kind = kind;
}

void MemFiles::PutLink(const std::string& path, const std::string& target) {
  files_.erase(path);
  links_[path] = target;
}

void MemFiles::PutDirectory(const std::string& path) {
  directories_.insert(WithoutSlash(path));
}

void MemFiles::SetReadOnly(const std::string& directory) {
  readOnly_.insert(WithoutSlash(directory));
}

bool MemFiles::HasDirectory(const std::string& path) const {
  return DirectoryExists(WithoutSlash(path));
}

const std::string& MemFiles::Get(const std::string& path) const {
  static const std::string kNone;
  auto it = files_.find(path);
  return it == files_.end() ? kNone : it->second->bytes;
}

std::vector<std::string> MemFiles::Names() const {
  std::vector<std::string> names;
  for (const auto& [name, node] : files_) names.push_back(name);
  for (const auto& [name, target] : links_) names.push_back(name);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> MemFiles::Directories() const {
  return {directories_.begin(), directories_.end()};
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
  const bool removal = call == FileCall::Remove || call == FileCall::RemoveDirectory;
  if (budget_ != 0 && totalCount_ > budget_ && !removal) failed = true;
  if (failed) {
    ++faultsHit_;
    lastError_ = EIO;
  }
  if (logging_) log_.push_back({call, path, failed});
  return failed;
}

FileHandle MemFiles::NewHandle(const std::string& path, std::shared_ptr<Node> node) {
  auto open = std::make_unique<Open>();
  open->path = path;
  open->node = std::move(node);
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
  for (const auto& [name, node] : files_) total += node->bytes.size();
  return total;
}

std::string MemFiles::Resolve(const std::string& path) const {
  std::string p = path;
  for (int i = 0; i < kMaxLinks; ++i) {
    auto it = links_.find(p);
    if (it == links_.end()) return p;
    const std::string& target = it->second;
    const std::string parent = ParentOf(p);
    p = target.size() > 0 && target[0] == '/' ? target
                                              : (parent == "/" ? "/" : parent + "/") + target;
  }
  return std::string();
}

bool MemFiles::DirectoryExists(const std::string& path) const {
  if (path == "/" || directories_.count(path)) return true;
  if (files_.count(path) || links_.count(path)) return false;
  for (const std::string& d : directories_)
    if (IsBelow(d, path)) return true;
  auto below = files_.lower_bound(path + "/");
  if (below != files_.end() && IsBelow(below->first, path)) return true;
  auto link = links_.lower_bound(path + "/");
  return link != links_.end() && IsBelow(link->first, path);
}

int MemFiles::CannotCreate(const std::string& path) const {
  const std::string p = WithoutSlash(path);
  if (files_.count(p) || links_.count(p) || DirectoryExists(p)) return EEXIST;
  const std::string parent = ParentOf(p);
  if (!DirectoryExists(parent)) return ENOENT;
  if (readOnly_.count(parent)) return EACCES;
  return 0;
}

FileHandle MemFiles::OpenRead(const char* path) {
  if (Hit(FileCall::OpenRead, path)) return kNoFile;
  const std::string p = Resolve(path);
  auto it = files_.find(p);
  if (it == files_.end()) {
    lastError_ = DirectoryExists(WithoutSlash(p)) ? EISDIR : ENOENT;
    return kNoFile;
  }
  return NewHandle(p, it->second);
}

CreateStatus MemFiles::CreateNew(const char* path, FileHandle* handle) {
  *handle = kNoFile;
  if (Hit(FileCall::CreateNew, path)) return CreateStatus::Failed;
  if (const int error = CannotCreate(path); error != 0) {
    lastError_ = error;
    return error == EEXIST ? CreateStatus::Exists : CreateStatus::Failed;
  }
  auto node = std::make_shared<Node>();
  files_[path] = node;
  *handle = NewHandle(path, node);
  return CreateStatus::Created;
}

long MemFiles::Read(FileHandle file, void* buffer, std::size_t size) {
  Open* open = Find(file);
  if (Hit(FileCall::Read, open ? open->path : std::string())) return -1;
  if (!open) return Failed(EBADF, -1L);
  const std::string& bytes = open->node->bytes;
  if (open->pos >= bytes.size()) return 0;
  std::size_t n = std::min(size, bytes.size() - open->pos);
  if (readChunk_ != 0) n = std::min(n, readChunk_);
  std::memcpy(buffer, bytes.data() + open->pos, n);
  open->pos += n;
  return static_cast<long>(n);
}

bool MemFiles::Rewind(FileHandle file) {
  Open* open = Find(file);
  if (!open) return false;
  open->pos = 0;
  return true;
}

long MemFiles::WriteBytes(Open& open, std::size_t at, const void* buffer, std::size_t size) {
  std::string& bytes = open.node->bytes;
  std::size_t n = size;
  const std::size_t end = at + size;
  if (end > bytes.size()) {
    // Only growth counts against the limit.
    const std::size_t growth = end - bytes.size();
    const std::size_t total = TotalSize();
    const std::size_t room = total >= sizeLimit_ ? 0 : sizeLimit_ - total;
    if (growth > room) {
      n = size - (growth - room);
      lastError_ = ENOSPC;
    }
  }
  if (at + n > bytes.size()) bytes.resize(at + n);
  if (n > 0) std::memcpy(bytes.data() + at, buffer, n);
  return static_cast<long>(n);
}

long MemFiles::Write(FileHandle file, const void* buffer, std::size_t size) {
  Open* open = Find(file);
  if (Hit(FileCall::Write, open ? open->path : std::string())) return -1;
  if (!open) return Failed(EBADF, -1L);
  const long n = WriteBytes(*open, open->pos, buffer, size);
  open->pos += static_cast<std::size_t>(n);
  return n;
}

long MemFiles::WriteAt(FileHandle file, std::uint64_t offset, const void* buffer,
                       std::size_t size) {
  Open* open = Find(file);
  if (Hit(FileCall::WriteAt, open ? open->path : std::string())) return -1;
  if (!open) return Failed(EBADF, -1L);
  return WriteBytes(*open, static_cast<std::size_t>(offset), buffer, size);
}

bool MemFiles::Sync(FileHandle file) {
  Open* open = Find(file);
  if (Hit(FileCall::Sync, open ? open->path : std::string())) return false;
  return open ? true : Failed(EBADF, false);
}

bool MemFiles::Close(FileHandle file) {
  Open* open = Find(file);
  const bool failed = Hit(FileCall::Close, open ? open->path : std::string());
  if (!open) return Failed(EBADF, false);
  // A failed close still releases the handle and its lock, as close(2) does.
  if (open->node->lockHolder == file) open->node->lockHolder = kNoFile;
  handles_[static_cast<std::size_t>(file - kFirstHandle)].reset();
  return !failed;
}

LockStatus MemFiles::TryLock(FileHandle file, const char* path) {
  Open* open = Find(file);
  if (Hit(FileCall::TryLock, path)) return LockStatus::Failed;
  if (!open) return Failed(EBADF, LockStatus::Failed);
  Node& node = *open->node;
  if (node.lockHolder != kNoFile && node.lockHolder != file) {
    lastError_ = EWOULDBLOCK;
    return LockStatus::Busy;
  }
  node.lockHolder = file;
  auto it = files_.find(path);
  return it != files_.end() && it->second == open->node ? LockStatus::Locked : LockStatus::Gone;
}

bool MemFiles::Remove(const char* path) {
  if (Hit(FileCall::Remove, path)) return false;
  if (readOnly_.count(ParentOf(path))) return Failed(EACCES, false);
  if (files_.erase(path) != 0 || links_.erase(path) != 0) return true;
  return Failed(ENOENT, false);
}

bool MemFiles::Rename(const char* from, const char* to) {
  if (Hit(FileCall::Rename, from)) return false;
  auto it = files_.find(from);
  if (it == files_.end()) return Failed(ENOENT, false);
  if (readOnly_.count(ParentOf(to)) || readOnly_.count(ParentOf(from)))
    return Failed(EACCES, false);
  if (!DirectoryExists(ParentOf(to))) return Failed(ENOENT, false);
  if (DirectoryExists(WithoutSlash(to))) return Failed(EISDIR, false);
  std::shared_ptr<Node> node = it->second;
  files_.erase(it);
  links_.erase(to);
  files_[to] = std::move(node);
  return true;
}

bool MemFiles::Exists(const char* path) {
  return files_.count(path) != 0 || links_.count(path) != 0 || DirectoryExists(WithoutSlash(path));
}

bool MemFiles::SameFile(const char* a, const char* b) {
  auto ia = files_.find(Resolve(a));
  auto ib = files_.find(Resolve(b));
  return ia != files_.end() && ib != files_.end() && ia->second == ib->second;
}

FileKind MemFiles::KindOf(const char* path) {
  if (Hit(FileCall::KindOf, path)) return FileKind::Unknown;
  const std::string p = Resolve(path);
  if (p.empty()) return Failed(ELOOP, FileKind::Unknown);
  if (auto it = files_.find(p); it != files_.end()) return it->second->kind;
  return DirectoryExists(WithoutSlash(p)) ? FileKind::Directory : FileKind::Missing;
}

long MemFiles::ReadLink(const char* path, char* out, std::size_t size) {
  if (Hit(FileCall::ReadLink, path)) return -1;
  auto it = links_.find(path);
  if (it == links_.end()) return Failed(EINVAL, -1L);
  if (it->second.size() >= size) return Failed(ENAMETOOLONG, -1L);
  std::memcpy(out, it->second.c_str(), it->second.size() + 1);
  return static_cast<long>(it->second.size());
}

bool MemFiles::NativePath(const char* path, bool, char* out, std::size_t size) {
  const std::size_t n = std::strlen(path);
  if (n >= size) return false;
  std::memcpy(out, path, n + 1);
  return true;
}

bool MemFiles::MakeTempDirectory(char* pathTemplate) {
  if (Hit(FileCall::MakeTempDirectory, pathTemplate)) return false;
  const std::size_t n = std::strlen(pathTemplate);
  if (n < 6 || std::strcmp(pathTemplate + n - 6, "XXXXXX") != 0) return Failed(EINVAL, false);
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, "%06u", ++tempCounter_ % 1000000u);
    std::memcpy(pathTemplate + n - 6, suffix, 6);
    const int error = CannotCreate(pathTemplate);
    if (error == EEXIST) continue;
    if (error != 0) {
      std::memcpy(pathTemplate + n - 6, "XXXXXX", 6);
      return Failed(error, false);
    }
    directories_.insert(pathTemplate);
    return true;
  }
  return Failed(EEXIST, false);
}

bool MemFiles::RemoveDirectory(const char* path) {
  if (Hit(FileCall::RemoveDirectory, path)) return false;
  const std::string p = WithoutSlash(path);
  if (!directories_.count(p)) return Failed(ENOENT, false);
  if (!Children(p).empty()) return Failed(ENOTEMPTY, false);
  directories_.erase(p);
  return true;
}

bool MemFiles::ListDirectory(const char* path, std::vector<std::string>& names) {
  names.clear();
  if (Hit(FileCall::ListDirectory, path)) return false;
  const std::string dir = WithoutSlash(path);
  if (!DirectoryExists(dir)) return Failed(ENOENT, false);
  names = Children(dir);
  return true;
}

std::vector<std::string> MemFiles::Children(const std::string& dir) const {
  std::set<std::string> found;
  auto take = [&](const std::string& entry) {
    if (!IsBelow(entry, dir)) return;
    const std::size_t from = dir == "/" ? 1 : dir.size() + 1;
    const std::size_t slash = entry.find('/', from);
    found.insert(entry.substr(from, slash == std::string::npos ? std::string::npos : slash - from));
  };
  for (const auto& [name, node] : files_) take(name);
  for (const auto& [name, target] : links_) take(name);
  for (const std::string& d : directories_) take(d);
  return {found.begin(), found.end()};
}

}  // namespace dz
