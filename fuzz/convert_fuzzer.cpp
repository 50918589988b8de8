// Fuzz target: converts its input as a DXF file into in-memory files and
// checks what every run promises. A success leaves a well-formed ZRG file and
// nothing else; a failure leaves one numbered message (two inside a block),
// no target file, no block file, no private directory and no open handle.
// The drawing is never changed. Neither where the reads end nor whether the
// blocks are kept in memory or read back from their files changes the
// outcome. A broken promise aborts, which the fuzzer reports as a crash.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "blocks/block_store.h"
#include "convert/convert_file.h"
#include "core/conversion.h"
#include "core/hooks.h"
#include "platform/memfs/mem_files.h"
#include "zrg/bytes.h"
#include "zrg/zrg_reader.h"

namespace {

constexpr const char* kSource = "/f/IN.DXF";
constexpr const char* kTarget = "/f/OUT.ZRG";
constexpr uint64_t kMaxRecords = 3000;
constexpr uint64_t kMaxCopies = 3000;
constexpr int kMaxFileCalls = 5000;

class CollectingHooks final : public dz::Hooks {
 public:
  void ShowMessage(const char* text) override { messages.emplace_back(text); }
  std::vector<std::string> messages;
};

[[noreturn]] void Broken(const char* promise, const std::vector<std::string>& messages) {
  std::fprintf(stderr, "broken promise: %s\n", promise);
  for (const std::string& m : messages) std::fprintf(stderr, "message: %s\n", m.c_str());
  std::abort();
}

bool IsNumberedError(const std::string& m) {
  if (m.rfind("Error ", 0) != 0) return false;
  const int n = std::atoi(m.c_str() + 6);
  return n >= 1 && n <= 23 && m.find(":\n") != std::string::npos;
}

// The header, the chain of records and finite coordinates, checked here
// independently of the ZRG reader's CheckZrg.
const char* CheckBasics(const std::string& zrg) {
  const auto* b = reinterpret_cast<const uint8_t*>(zrg.data());
  if (zrg.size() < 796) return "the ZRG file is shorter than its header";
  if (std::memcmp(b, "Marbelundique ZRG 1.00", 22) != 0) return "the ZRG magic text is wrong";
  if (dz::GetU32(b + 24) != zrg.size()) return "FileLength differs from the file's size";
  if (dz::GetU16(b + 28) != 796) return "the header size is not 796";
  std::size_t pos = 796;
  while (pos < zrg.size()) {
    if (zrg.size() - pos < 90) return "a record is cut short";
    const uint32_t length = dz::GetU32(b + pos + 12);
    if (length < 90 || (length - 90) % 18 != 0) return "a record length is no header plus entries";
    if (length > zrg.size() - pos) return "a record runs past the end of the file";
    if (dz::GetU16(b + pos + 16) != 90) return "a record's header length is not 90";
    for (int k = 0; k < 4; ++k) {
      if (!std::isfinite(dz::GetF64(b + pos + 18 + 8 * k))) return "a record's box is not finite";
    }
    for (std::size_t e = pos + 90; e < pos + length; e += 18) {
      if (b[e] == 0x40) continue;  // text
      if (!std::isfinite(dz::GetF64(b + e + 2)) || !std::isfinite(dz::GetF64(b + e + 10)))
        return "a coordinate is not finite";
    }
    pos += length;
  }
  return nullptr;
}

struct Outcome {
  bool ok = false;
  bool stopped = false;  // by the record or file-call bound
  std::vector<std::string> messages;
  std::string zrg;
};

// The ZRG bytes without the two date texts of the header.
std::string WithoutDates(std::string zrg) {
  if (zrg.size() >= 670) std::memset(zrg.data() + 542, 0, 670 - 542);
  return zrg;
}

// One conversion, its promises checked; readChunk > 0 makes every read of
// the drawing and the block files deliver at most that many bytes, and
// blockMemory is the budget of the blocks kept decoded (0: each copy is read
// from its block file).
Outcome ConvertOnce(const std::string& dxf, std::size_t readChunk, bool checkZrg,
                    std::size_t blockMemory = dz::kDefaultBlockMemory) {
  dz::MemFiles files;
  files.SetLogging(false);
  files.Put(kSource, dxf);
  CollectingHooks hooks;
  auto run = std::make_unique<dz::Conversion>(hooks, files);
  dz::SetRunPaths(*run, kSource, kTarget);
  // Blocks nested 21 deep may expand into far more than can be waited for:
  // a run is stopped after a bounded number of records or file calls (the
  // stop is one more failure whose clean-up is checked).
  run->output.RecordLimit = kMaxRecords;
  dz::Blocks(*run).CopyLimit = kMaxCopies;
  dz::Blocks(*run).MemoryBudget = blockMemory;
  files.SetCallBudget(kMaxFileCalls);
  files.SetReadChunk(readChunk);
  Outcome o;
  o.ok = dz::ConvertFile(*run);
  o.messages = hooks.messages;
  o.stopped = files.FaultsHit() > 0 || (!o.ok && o.messages.size() == 1 &&
                                        o.messages[0].rfind("Conversion stopped:", 0) == 0);

  if (files.Get(kSource) != dxf) Broken("the drawing was changed", o.messages);
  if (files.OpenHandles() != 0) Broken("a file handle was left open", o.messages);
  for (const std::string& name : files.Names()) {
    if (name != kSource && name != kTarget) Broken("a file was left behind", o.messages);
  }
  if (!files.Directories().empty()) Broken("a directory was left behind", o.messages);
  if (o.ok) {
    if (!o.messages.empty()) Broken("a success showed a message", o.messages);
    if (!files.Has(kTarget)) Broken("a success left no target file", o.messages);
    o.zrg = files.Get(kTarget);
    // A file that is compared byte by byte with a checked one needs no check.
    if (checkZrg) {
      if (const char* fault = CheckBasics(o.zrg)) Broken(fault, o.messages);
      const auto* bytes = reinterpret_cast<const uint8_t*>(o.zrg.data());
      const std::vector<dz::ZrgViolation> faults = dz::CheckZrg({bytes, o.zrg.size()});
      if (!faults.empty()) Broken(dz::FormatViolation(faults[0]).c_str(), o.messages);
    }
  } else {
    if (files.Has(kTarget)) Broken("a failure left the target file", o.messages);
    const std::vector<std::string>& m = o.messages;
    const bool shape = (m.size() == 1 && IsNumberedError(m[0])) ||
                       (m.size() == 2 && m[0].rfind("Error in entities of block\n", 0) == 0 &&
                        IsNumberedError(m[1]));
    if (!shape && !o.stopped) Broken("a failure did not show exactly one numbered message", m);
  }

  // The same context converts a second drawing as a fresh one would.
  files.ClearFaults();
  files.Put(kSource, "  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n  0\nEOF\n");
  hooks.messages.clear();
  if (!dz::ConvertFile(*run)) Broken("a run after this one failed", hooks.messages);
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string dxf(reinterpret_cast<const char*>(data), size);
  const Outcome whole = ConvertOnce(dxf, 0, true);
  // Where the reads end must not matter: a CR LF split between two reads,
  // a line across many of them.
  const Outcome pieces = ConvertOnce(dxf, 7 + (size * 7) % 251, false);
  if (!whole.stopped && !pieces.stopped) {
    if (whole.ok != pieces.ok || whole.messages != pieces.messages)
      Broken("short reads changed the outcome", pieces.messages);
    if (WithoutDates(whole.zrg) != WithoutDates(pieces.zrg))
      Broken("short reads changed the ZRG file", {});
  }
  // Nor whether the blocks are kept in memory or read from their files.
  const Outcome fromFiles = ConvertOnce(dxf, 0, false, 0);
  if (!whole.stopped && !fromFiles.stopped) {
    if (whole.ok != fromFiles.ok || whole.messages != fromFiles.messages)
      Broken("reading the blocks from their files changed the outcome", fromFiles.messages);
    if (WithoutDates(whole.zrg) != WithoutDates(fromFiles.zrg))
      Broken("reading the blocks from their files changed the ZRG file", {});
  }
  return 0;
}
