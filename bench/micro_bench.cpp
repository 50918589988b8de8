// Micro-benchmarks of the converter's hot paths: the group reader, the
// keyword lookup, number parsing, record output and whole conversions of
// LINE and INSERT drawings, all on in-memory files so that the disk does not
// blur the figures.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "convert/convert_file.h"
#include "core/conversion.h"
#include "core/dispatch.h"
#include "core/group_reader.h"
#include "core/hooks.h"
#include "core/output.h"
#include "zrg/records.h"

namespace dz {
namespace {

class QuietHooks final : public Hooks {
 public:
  void ShowMessage(const char* text) override { std::fprintf(stderr, "micro_bench: %s\n", text); }
};

// Files in memory. A file whose name starts with "cycle:" never ends: its
// reads wrap around to its beginning, so the reader can run for as long as a
// benchmark wants. Writes to ".zrg" files are only counted.
class MemoryFiles final : public FileService {
 public:
  std::map<std::string, std::string> files;

  FileHandle OpenRead(const char* path) override {
    if (!files.count(path)) return kNoFile;
    return NewHandle(path);
  }
  CreateStatus CreateNew(const char* path, FileHandle* handle) override {
    if (files.count(path)) {
      *handle = kNoFile;
      return CreateStatus::Exists;
    }
    files[path].clear();
    *handle = NewHandle(path);
    return CreateStatus::Created;
  }

  long Read(FileHandle file, void* buffer, std::size_t size) override {
    Open& o = open_[static_cast<std::size_t>(file)];
    const std::string& data = files[o.path];
    if (o.pos >= data.size()) {
      if (!o.cycle || data.empty()) return 0;
      o.pos = 0;
    }
    const std::size_t n = std::min(size, data.size() - o.pos);
    std::memcpy(buffer, data.data() + o.pos, n);
    o.pos += n;
    return static_cast<long>(n);
  }
  long Write(FileHandle file, const void* buffer, std::size_t size) override {
    Open& o = open_[static_cast<std::size_t>(file)];
    if (o.discard) return static_cast<long>(size);
    std::string& data = files[o.path];
    if (data.size() < o.pos + size) data.resize(o.pos + size);
    std::memcpy(data.data() + o.pos, buffer, size);
    o.pos += size;
    return static_cast<long>(size);
  }
  bool Close(FileHandle) override { return true; }
  bool Rewind(FileHandle file) override {
    open_[static_cast<std::size_t>(file)].pos = 0;
    return true;
  }
  long WriteAt(FileHandle, std::uint64_t, const void*, std::size_t size) override {
    return static_cast<long>(size);  // only the header of a ".zrg" file
  }
  bool Sync(FileHandle) override { return true; }
  bool CopyPermissions(const char*, FileHandle) override { return true; }
  LockStatus TryLock(FileHandle, const char*) override { return LockStatus::Locked; }
  bool Remove(const char* path) override { return files.erase(path) > 0; }
  bool Rename(const char* from, const char* to) override {
    auto it = files.find(from);
    if (it == files.end()) return false;
    std::string bytes = std::move(it->second);
    files.erase(it);
    files[to] = std::move(bytes);
    return true;
  }
  FileKind KindOf(const char* path) override {
    return files.count(path) ? FileKind::Regular : FileKind::Missing;
  }
  long ReadLink(const char*, char*, std::size_t) override { return -1; }
  bool NativePath(const char* path, bool /*newFile*/, char* out, std::size_t size) override {
    return std::snprintf(out, size, "%s", path) < static_cast<int>(size);
  }
  // Directories hold nothing of their own here: each run's is a new name.
  bool MakeTempDirectory(char* pathTemplate) override {
    std::snprintf(pathTemplate + std::strlen(pathTemplate) - 6, 7, "%06u",
                  ++directories_ % 1000000);
    return true;
  }
  bool RemoveDirectory(const char*) override { return true; }
  bool ListDirectory(const char*, std::vector<std::string>& names) override {
    names.clear();
    return true;
  }
  int LastError() override { return 0; }
  bool Exists(const char* path) override { return files.count(path) > 0; }
  bool SameFile(const char* a, const char* b) override {
    return std::strcmp(a, b) == 0 && Exists(a);
  }

 private:
  struct Open {
    std::string path;
    std::size_t pos = 0;
    bool cycle = false;
    bool discard = false;
  };
  FileHandle NewHandle(const char* path) {
    Open o;
    o.path = path;
    o.cycle = std::strncmp(path, "cycle:", 6) == 0;
    const std::size_t n = std::strlen(path);
    o.discard = n >= 4 && std::strcmp(path + n - 4, ".zrg") == 0;
    open_.push_back(o);
    return static_cast<FileHandle>(open_.size() - 1);
  }
  std::vector<Open> open_;
  unsigned directories_ = 0;
};

// Group text as the usual R12 writers lay it out.
void Group(std::string& out, int code, const std::string& value) {
  char text[16];
  std::snprintf(text, sizeof text, "%3d\n", code);
  out += text;
  out += value;
  out += '\n';
}

void Real(std::string& out, int code, double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", value);
  Group(out, code, text);
}

void Line(std::string& out, int i) {
  Group(out, 0, "LINE");
  Group(out, 8, i % 3 ? "WALLS" : "0");
  Real(out, 10, 1.0 + i * 0.25);
  Real(out, 20, 2.0 + i * 0.5);
  Real(out, 30, 0.0);
  Real(out, 11, 100.0 - i);
  Real(out, 21, 250.125 + i);
  Real(out, 31, 0.0);
}

std::string LineEntities(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) Line(s, i);
  return s;
}

std::string Tables() {
  std::string s;
  Group(s, 0, "SECTION");
  Group(s, 2, "TABLES");
  Group(s, 0, "TABLE");
  Group(s, 2, "LAYER");
  Group(s, 70, "     2");
  for (const char* name : {"0", "WALLS"}) {
    Group(s, 0, "LAYER");
    Group(s, 2, name);
    Group(s, 70, "     0");
    Group(s, 62, "     7");
    Group(s, 6, "CONTINUOUS");
  }
  Group(s, 0, "ENDTAB");
  Group(s, 0, "ENDSEC");
  return s;
}

std::string LineDrawing(int lines) {
  std::string s = Tables();
  Group(s, 0, "SECTION");
  Group(s, 2, "ENTITIES");
  s += LineEntities(lines);
  Group(s, 0, "ENDSEC");
  Group(s, 0, "EOF");
  return s;
}

// inserts INSERTs of one block of ten LINEs.
std::string InsertDrawing(int inserts) {
  std::string s = Tables();
  Group(s, 0, "SECTION");
  Group(s, 2, "BLOCKS");
  Group(s, 0, "BLOCK");
  Group(s, 8, "0");
  Group(s, 2, "TEN");
  Group(s, 70, "     0");
  Real(s, 10, 0.0);
  Real(s, 20, 0.0);
  Real(s, 30, 0.0);
  s += LineEntities(10);
  Group(s, 0, "ENDBLK");
  Group(s, 8, "0");
  Group(s, 0, "ENDSEC");
  Group(s, 0, "SECTION");
  Group(s, 2, "ENTITIES");
  for (int i = 0; i < inserts; ++i) {
    Group(s, 0, "INSERT");
    Group(s, 8, "0");
    Group(s, 2, "TEN");
    Real(s, 10, i * 3.0);
    Real(s, 20, i * 1.5);
    Real(s, 30, 0.0);
    if (i % 4 == 0) Real(s, 50, 30.0);
  }
  Group(s, 0, "ENDSEC");
  Group(s, 0, "EOF");
  return s;
}

struct Fixture {
  QuietHooks hooks;
  MemoryFiles files;
  Conversion run{hooks, files};

  // Points the reader at an endless repetition of text.
  void ReadEndlessly(const std::string& text) {
    files.files["cycle:input"] = text;
    run.reader.InputHandle = files.OpenRead("cycle:input");
    run.reader.BlockDepth = 0;
    run.reader.LineCount = 0;
    InstallFreshReaderState(run);
  }
};

void BM_ReadGroup(benchmark::State& state) {
  Fixture f;
  const std::string text = LineEntities(64);
  f.ReadEndlessly(text);
  long groups = 0;
  for (auto _ : state) {
    ReadGroup(f.run);
    benchmark::DoNotOptimize(f.run.reader.GroupCode);
    // LineCount is 32 bits; keep it far from the edge.
    if (++groups % (1 << 24) == 0) f.run.reader.LineCount = 0;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()) / (64 * 8));
}
BENCHMARK(BM_ReadGroup);

void BM_LookupKeyword(benchmark::State& state) {
  Fixture f;
  // What a dispatcher meets: common entities, a late keyword, and words that
  // are no keyword at all.
  const char* const words[] = {"LINE",   "VERTEX", "SEQEND", "POLYLINE",
                               "INSERT", "3DLINE", "WALLS",  "ARC"};
  std::size_t i = 0;
  for (auto _ : state) {
    const char* w = words[i++ & 7];
    const std::size_t n = std::strlen(w);
    std::memcpy(f.run.reader.GroupValue, w, n + 1);
    f.run.reader.GroupValueLength = static_cast<int16_t>(n);
    LookupKeyword(f.run);
    benchmark::DoNotOptimize(f.run.reader.KeywordIndex);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_LookupKeyword);

void BM_ParseDouble(benchmark::State& state) {
  Fixture f;
  const char* const values[] = {"123.456789", "-0.500000",   "1000.000000", "0.000000",
                                "37.125000",  "-512.062500", "1e3",         "4.250000"};
  std::size_t i = 0;
  for (auto _ : state) {
    const char* v = values[i++ & 7];
    const std::size_t n = std::strlen(v);
    std::memcpy(f.run.reader.GroupValue, v, n + 1);
    f.run.reader.GroupValueLength = static_cast<int16_t>(n);
    ParseDouble(f.run);
    benchmark::DoNotOptimize(f.run.reader.DoubleValue);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_ParseDouble);

// Line records written one after the other, by write (the record begun,
// of kind line and coloured).
template <typename Write>
void WriteLineRecords(benchmark::State& state, Write write) {
  Fixture f;
  f.files.CreateNew("out.zrg", &f.run.output.OutputHandle);
  WriteHeader(f.run);
  RecordBuffer& record = f.run.record;
  for (auto _ : state) {
    BeginRecord(f.run);
    record.ObjectKind = KindLine;
    SetRecordColor(record, 0xFF);
    write(f.run);
    // FileLength is 32 bits: start over long before it would overflow.
    if (f.run.writer.FileLength > (1u << 31)) f.run.writer.FileLength = kZrgHeaderSize;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 126);
}

void BM_AppendRecord(benchmark::State& state) {
  WriteLineRecords(state, [](Conversion& run) {
    AddPoint(run.record, 1.0, 2.0);
    AddPoint(run.record, 3.0, 4.0);
    AppendRecord(run);
  });
}
BENCHMARK(BM_AppendRecord);

// The same line record through the direct path that the line handlers take.
void BM_AppendPairRecord(benchmark::State& state) {
  WriteLineRecords(state, [](Conversion& run) { AppendPairRecord<2>(run, {1.0, 2.0, 3.0, 4.0}); });
}
BENCHMARK(BM_AppendPairRecord);

// A whole conversion in memory; items are the records written, so that the
// cost per record of LINEs and of expanded INSERTs can be compared.
void ConvertInMemory(benchmark::State& state, const std::string& dxf) {
  Fixture f;
  f.files.files["/mem/in.dxf"] = dxf;
  int64_t records = 0;
  for (auto _ : state) {
    if (!SetRunPaths(f.run, "/mem/in.dxf", "/mem/out.zrg") || !ConvertFile(f.run)) {
      state.SkipWithError("conversion failed");
      return;
    }
    // The size of every record of these drawings is 126 bytes.
    records += static_cast<int64_t>((f.run.writer.FileLength - kZrgHeaderSize) / 126);
  }
  state.SetItemsProcessed(records);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(dxf.size()));
  state.counters["records"] =
      static_cast<double>(records) / static_cast<double>(state.iterations());
}

void BM_ConvertLines(benchmark::State& state) {
  ConvertInMemory(state, LineDrawing(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ConvertLines)->Arg(100000);

// The INSERT expansion: 10 records per INSERT.
void BM_ConvertInserts(benchmark::State& state) {
  ConvertInMemory(state, InsertDrawing(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ConvertInserts)->Arg(100000);

}  // namespace
}  // namespace dz

BENCHMARK_MAIN();
