// The block store: each block definition lives in a text file of its own in
// the block directory, named by a hash of the block name. Names that hash
// alike are told apart by probing the following hash values; the first block
// stored under a name is the one that counts.
#include "blocks/block_store.h"

#include <cstdio>
#include <cstring>

#include "core/conversion.h"
#include "core/errors.h"
#include "core/group_reader.h"

namespace dz {
namespace {

// BlockPath := the block directory, the hash as eight hex digits and ".BLK".
// A path that does not fit cannot be created or opened (Error 15).
// "%s%08lx.BLK" of the block directory and the hash, written out by hand:
// every INSERT builds it once per copy.
void BuildBlockPath(Conversion& run, uint32_t hash, At where) {
  FixedText<kMaxNativePathLength>& path = Blocks(run).BlockPath;
  const std::size_t dir = run.paths.BlockDir.length;
  // The run checks the length when it starts; this is the last guard.
  if (dir + 12 > path.kCapacity) ReportError(run, Error::OpeningTemporaryFile, where);
  char name[13] = "00000000.BLK";
  for (int i = 7; i >= 0; --i, hash >>= 4)
    name[static_cast<std::size_t>(i)] = "0123456789abcdef"[hash & 15];
  path = run.paths.BlockDir;
  for (int i = 0; i < 12; ++i) (void)path.Push(name[i]);
}

// Errors 15 and 16 name no file: the reason names the block file.
[[noreturn]] void ReportBlockFileError(Conversion& run, Error error, At where) {
  ReportFileError(run, error, where, WhichFile::Input, Blocks(run).BlockPath.c_str(),
                  run.files.LastError());
}

void FlushBlockLines(Conversion& run) {
  BlockStore& b = Blocks(run);
  if (b.WriteFill == 0) return;
  const long written = run.files.Write(b.BlockHandle, b.WriteBuffer.get(), b.WriteFill);
  if (written < 0 || static_cast<std::size_t>(written) != b.WriteFill)
    ReportBlockFileError(run, Error::AccessingTemporaryFile, {});
  b.WriteFill = 0;
}

// The first hash value from hash on that is not known to be taken. The
// values passed over are pointed straight at it.
uint32_t FirstUntakenHash(BlockStore& b, uint32_t hash) {
  uint32_t untaken = hash;
  for (auto it = b.TakenBlockHashes.find(untaken); it != b.TakenBlockHashes.end();
       it = b.TakenBlockHashes.find(untaken))
    untaken = it->second;
  for (auto it = b.TakenBlockHashes.find(hash);
       it != b.TakenBlockHashes.end() && it->second != untaken;
       it = b.TakenBlockHashes.find(hash)) {
    hash = it->second;
    it->second = untaken;
  }
  return untaken;
}

void DestroyBlockStore(BlockStore* store) {
  delete store;
}

// The name under which a block is found: as written in the R12 reader, in
// upper case in the modern reader, whose names are compared without regard
// to ASCII case.
std::string BlockKey(const Conversion& run, std::string_view name) {
  std::string key(name);
  if (run.drawing.Modern)
    for (char& c : key)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return key;
}

// The block file's name group holds the name it was written with.
bool HoldsBlock(const Conversion& run) {
  const GroupReader& r = run.reader;
  if (!run.drawing.Modern) return std::strcmp(r.GroupValue, r.CurrentBlockName.c_str()) == 0;
  return BlockKey(run, r.ValueLine) == BlockKey(run, r.CurrentBlockName.View());
}

}  // namespace

BlockStore& Blocks(Conversion& run) {
  if (!run.blockStore)
    run.blockStore =
        std::unique_ptr<BlockStore, void (*)(BlockStore*)>(new BlockStore, DestroyBlockStore);
  return *run.blockStore;
}

uint32_t BlockNameHash(const char* name) {
  char padded[8];
  std::size_t n = std::strlen(name);
  if (n < 5) {
    std::snprintf(padded, sizeof padded, "%5s", name);
    name = padded;
    n = 5;
  }
  // Bytes count as signed: 0x80 to 0xFF are negative.
  auto byte = [name](std::size_t i) {
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(name[i])));
  };
  return byte(0) * 511u + byte(1) * 2048u + byte(2) * 8191u + byte(3) * 32767u +
         byte(n - 4) * 8388607u + byte(n - 3) * 2097151u + byte(n - 2) * 524287u +
         byte(n - 1) * 131071u;
}

void CreateBlockFile(Conversion& run) {
  BlockStore& b = Blocks(run);
  uint32_t hash = BlockNameHash(run.reader.CurrentBlockName.c_str());
  // Created exclusively: a name that is taken, by any file or link, is
  // stepped over and never opened.
  FileHandle handle = kNoFile;
  for (;;) {
    hash = FirstUntakenHash(b, hash);
    BuildBlockPath(run, hash, GroupLines(run));
    const CreateStatus status = run.files.CreateNew(b.BlockPath.c_str(), &handle);
    if (status == CreateStatus::Created) break;
    if (status == CreateStatus::Failed)
      ReportBlockFileError(run, Error::OpeningTemporaryFile, GroupLines(run));
    b.TakenBlockHashes[hash] = hash + 1;
  }
  b.BlockHandle = handle;
  b.OpenBlockHandles[0] = handle;
  b.CreatedBlockFiles.emplace_back(b.BlockPath.View());
  b.TakenBlockHashes[hash] = hash + 1;
  // The first block of a name counts; only it is worth keeping in memory.
  const bool first =
      b.BlockOfName
          .emplace(BlockKey(run, run.reader.CurrentBlockName.View()), StoredBlock{hash, nullptr})
          .second;
  b.Decoding.Clear();
  b.DecodingFits = first && b.MemoryBudget > 0;
  if (!b.WriteBuffer) b.WriteBuffer = std::make_unique<char[]>(kOutputBufferSize);
  b.WriteFill = 0;
}

void WriteBlockLine(Conversion& run, const char* text) {
  BlockStore& b = Blocks(run);
  const std::size_t length = std::strlen(text);
  if (b.WriteFill + length + 2 > kOutputBufferSize) FlushBlockLines(run);
  // Lines end with CR LF, which the reader delivers as a line feed.
  std::memcpy(b.WriteBuffer.get() + b.WriteFill, text, length);
  b.WriteFill += length;
  b.WriteBuffer[b.WriteFill++] = '\r';
  b.WriteBuffer[b.WriteFill++] = '\n';
}

bool FormatBaseCoordinate(double value, char* out, std::size_t size) {
  const int n = std::snprintf(out, size, "%.12f", value);
  return n >= 0 && n <= kMaxLineLength && static_cast<std::size_t>(n) < size;
}

namespace {

// Bytes a decoded block takes besides its groups and texts: its own struct
// and its entry in the list.
constexpr std::size_t kDecodedBlockOverhead = sizeof(DecodedBlock) + 64;

// Makes room in Decoding for one more group with a value line of length
// characters, if the budget allows what the room takes as allocated.
bool MakeDecodingRoom(BlockStore& b, std::size_t length) {
  DecodedGroups& d = b.Decoding;
  std::size_t groups = d.Groups.capacity();
  std::size_t text = d.Text.capacity();
  if (d.Groups.size() == groups) groups = groups < 64 ? 64 : 2 * groups;
  const std::size_t textNeeded = d.Text.size() + length + kDecodedTextSlack;
  // A group finds its line by a 32-bit offset.
  if (textNeeded > UINT32_MAX) return false;
  if (textNeeded > text) text = textNeeded > 2 * text ? textNeeded + 1024 : 2 * text;
  const std::size_t bytes = groups * sizeof(DecodedGroup) + text + kDecodedBlockOverhead;
  if (b.DecodedBytes > b.MemoryBudget || bytes > b.MemoryBudget - b.DecodedBytes) return false;
  d.Groups.reserve(groups);
  d.Text.reserve(text);
  return true;
}

// Gives up decoding the block being stored: it is read from its file.
void DropDecoding(BlockStore& b) {
  b.DecodingFits = false;
  b.Decoding = DecodedGroups{};  // its memory is given back
}

void DecodeLine(BlockStore& b, int16_t code, const char* line, std::size_t length,
                int16_t keyword) {
  if (!b.DecodingFits) return;
  if (!MakeDecodingRoom(b, length)) return DropDecoding(b);
  b.Decoding.Append(code, line, length, keyword);
}

// A base point coordinate as the block file gives it back.
double StoredBaseCoordinate(double value) {
  char text[kTextBufferSize];
  double stored = 0.0;
  // The text fits: WriteBlockHeader checked it.
  if (FormatBaseCoordinate(value, text, sizeof text))
    (void)ParseDoubleValue(text, std::strlen(text), &stored);
  return stored;
}

}  // namespace

void DecodeBlockGroup(Conversion& run) {
  GroupReader& r = run.reader;
  // What the block file keeps of the lines: each up to its first zero byte.
  DecodeLine(Blocks(run), r.GroupCode, r.ValueLine, std::strlen(r.ValueLine), r.KeywordIndex);
}

void FinishBlock(Conversion& run) {
  BlockStore& b = Blocks(run);
  WriteBlockLine(run, "  0");
  WriteBlockLine(run, "EOB");
  CloseWrittenBlockFile(run);
  DecodeLine(b, 0, "EOB", 3, KwEOB);
  if (!b.DecodingFits) return;
  DecodedGroups& d = b.Decoding;
  d.Finish();  // within the room made for the last line
  auto block = std::make_unique<DecodedBlock>();
  block->BaseX = StoredBaseCoordinate(b.BlockBaseX);
  block->BaseY = StoredBaseCoordinate(b.BlockBaseY);
  // The block is kept at its size, copied out of the room it was decoded in
  // (up to twice as large) when the budget holds both for a moment.
  const std::size_t exact = d.Groups.size() * sizeof(DecodedGroup) + d.Text.size();
  if (b.DecodedBytes + d.Bytes() + exact + kDecodedBlockOverhead <= b.MemoryBudget) {
    block->Groups.Groups.assign(d.Groups.begin(), d.Groups.end());
    block->Groups.Text.assign(d.Text.begin(), d.Text.end());
  } else {
    block->Groups = std::move(d);
  }
  DropDecoding(b);
  b.DecodedBytes += block->Groups.Bytes() + kDecodedBlockOverhead;
  // What its copies read is kept for the next copy within the same budget.
  block->Groups.Used = &b.DecodedBytes;
  block->Groups.Limit = b.MemoryBudget;
  b.BlockOfName.find(BlockKey(run, run.reader.CurrentBlockName.View()))->second.Decoded =
      block.get();
  b.DecodedBlocks.push_back(std::move(block));
}

void WriteBlockHeader(Conversion& run) {
  char number[kTextBufferSize];
  WriteBlockLine(run, "1");
  WriteBlockLine(run, run.reader.CurrentBlockName.c_str());
  WriteBlockLine(run, "1");
  if (!FormatBaseCoordinate(Blocks(run).BlockBaseX, number, sizeof number))
    ReportError(run, Error::IllegalValue, GroupLines(run));
  WriteBlockLine(run, number);
  WriteBlockLine(run, "1");
  if (!FormatBaseCoordinate(Blocks(run).BlockBaseY, number, sizeof number))
    ReportError(run, Error::IllegalValue, GroupLines(run));
  WriteBlockLine(run, number);
}

void CloseWrittenBlockFile(Conversion& run) {
  BlockStore& b = Blocks(run);
  FlushBlockLines(run);
  const FileHandle handle = b.BlockHandle;
  b.BlockHandle = kNoFile;
  b.OpenBlockHandles[0] = kNoFile;
  if (!run.files.Close(handle)) ReportBlockFileError(run, Error::AccessingTemporaryFile, {});
}

const StoredBlock* FindBlock(Conversion& run) {
  // The block is looked up among the blocks this run stored rather than by
  // trying the hash values one file after the other: files of other programs
  // at the values before it may come and go while the run reads, and a long
  // run of names that hash alike would be opened and read for every copy. A
  // name that no BLOCK defined has no block (an undefined block).
  BlockStore& b = Blocks(run);
  const auto found = b.BlockOfName.find(BlockKey(run, run.reader.CurrentBlockName.View()));
  return found == b.BlockOfName.end() ? nullptr : &found->second;
}

namespace {

// Makes the block file the reader's input, read up to and including its name
// group.
void OpenBlockFile(Conversion& run, uint32_t fileHash, At where) {
  GroupReader& r = run.reader;
  BlockStore& b = Blocks(run);
  const int depth = r.BlockDepth < kInputSlots ? r.BlockDepth : kInputSlots - 1;
  BuildBlockPath(run, fileHash, where);
  FileHandle handle = kNoFile;
  FileHandle& kept = b.KeptBlockHandles[depth];
  if (kept != kNoFile) {
    if (b.KeptBlockHash[depth] == fileHash && run.files.Rewind(kept)) {
      handle = kept;
    } else {
      const FileHandle other = kept;
      kept = kNoFile;
      if (!run.files.Close(other)) ReportBlockFileError(run, Error::AccessingTemporaryFile, {});
    }
  }
  if (handle == kNoFile) handle = run.files.OpenRead(b.BlockPath.c_str());
  if (handle < 0) ReportBlockFileError(run, Error::OpeningTemporaryFile, where);
  kept = handle;
  b.KeptBlockHash[depth] = fileHash;
  b.BlockHandle = handle;
  r.InputHandle = handle;
  InstallFreshReaderState(run);

  // The six header lines count from -5, so that the block's first entity
  // line is line 1.
  r.LineCount = -6;
  ReadGroup(run);
  if (HoldsBlock(run)) return;

  // The file no longer holds the block it was written with.
  char reason[kMaxNativePathLength + 64];
  std::snprintf(reason, sizeof reason, "'%s' no longer holds the block", b.BlockPath.c_str());
  ReportErrorBecause(run, Error::OpeningTemporaryFile, where, WhichFile::Input, reason);
}

}  // namespace

void KeepBlockBaseZ(Conversion& run) {
  BlockStore& b = Blocks(run);
  if (b.BlockBaseZ != 0.0)
    b.BaseZOfName.emplace(BlockKey(run, run.reader.CurrentBlockName.View()), b.BlockBaseZ);
}

double BlockBaseZOf(Conversion& run, std::string_view name) {
  BlockStore& b = Blocks(run);
  const auto found = b.BaseZOfName.find(BlockKey(run, name));
  return found == b.BaseZOfName.end() ? 0.0 : found->second;
}

bool BlockDefined(Conversion& run, std::string_view name) {
  BlockStore& b = Blocks(run);
  return b.BlockOfName.find(BlockKey(run, name)) != b.BlockOfName.end();
}

void OpenBlock(Conversion& run, const StoredBlock* block, At where, Point& base) {
  if (!block) {
    char reason[kTextBufferSize + 64];
    std::snprintf(reason, sizeof reason, "the drawing defines no block '%s'",
                  run.reader.CurrentBlockName.c_str());
    ReportErrorBecause(run, Error::OpeningTemporaryFile, where, WhichFile::Input, reason);
  }
  if (DecodedBlock* decoded = block->Decoded) {
    InstallDecodedInput(run, decoded->Groups);
    base = {decoded->BaseX, decoded->BaseY};
    return;
  }
  GroupReader& r = run.reader;
  OpenBlockFile(run, block->FileHash, where);
  ReadGroup(run);
  ParseDouble(run);
  base.x = r.DoubleValue;
  ReadGroup(run);
  ParseDouble(run);
  base.y = r.DoubleValue;
}

void CloseReadBlockFile(Conversion& run) {
  // The file stays open for the next copy of the block at this depth; it is
  // closed by CloseKeptBlockFiles or when the depth reads another block.
  BlockStore& b = Blocks(run);
  b.BlockHandle = kNoFile;
  run.reader.InputHandle = kNoFile;
}

void CloseKeptBlockFiles(Conversion& run) {
  int failure = -1;  // the errno value of a failed close
  for (FileHandle& handle : Blocks(run).KeptBlockHandles) {
    if (handle != kNoFile && !run.files.Close(handle)) failure = run.files.LastError();
    handle = kNoFile;
  }
  if (failure < 0) return;
  char reason[128] = "";
  if (failure > 0)
    std::snprintf(reason, sizeof reason, "closing a block file: %s", std::strerror(failure));
  ReportErrorBecause(run, Error::AccessingTemporaryFile, {}, WhichFile::Input, reason);
}

void DeleteBlockFiles(Conversion& run) {
  BlockStore& b = Blocks(run);
  for (const std::string& path : b.CreatedBlockFiles) run.files.Remove(path.c_str());
  b.CreatedBlockFiles.clear();
  b.TakenBlockHashes.clear();
  b.BlockOfName.clear();
  b.BaseZOfName.clear();
  b.DecodedBlocks.clear();
  b.DecodedBytes = 0;
  DropDecoding(b);
  b.CopyCount = 0;
  // Nothing reads a decoded block of this run any more.
  run.reader.State.Replay = nullptr;
  run.reader.State.ReplayText = nullptr;
  run.reader.State.ReplayCount = 0;
  run.reader.State.ReplaySource = nullptr;
  run.reader.ReplayedGroup = nullptr;
}

void CloseBlockFileQuietly(Conversion& run) {
  BlockStore& b = Blocks(run);
  for (FileHandle& handle : b.OpenBlockHandles) {
    if (handle != kNoFile) run.files.Close(handle);
    handle = kNoFile;
  }
  for (FileHandle& handle : b.KeptBlockHandles) {
    if (handle != kNoFile) run.files.Close(handle);
    handle = kNoFile;
  }
  b.BlockHandle = kNoFile;
  b.WriteFill = 0;
}

}  // namespace dz
