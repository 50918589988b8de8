// The block store: block definitions as temporary text files in the block
// directory, named by a hash of the block name, and as decoded groups in
// memory within a budget.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/decoded_groups.h"
#include "core/errors.h"
#include "core/fixed_text.h"
#include "core/limits.h"
#include "geom/transform.h"
#include "platform/files/files.h"

namespace dz {

struct Conversion;

// A block kept in memory: its base point as its block file gives it back (the
// "%.12f" text read as a number, before the unit factor) and its groups from
// the one that ended the BLOCK's own groups to the closing 0/EOB.
struct DecodedBlock {
  double BaseX = 0.0;
  double BaseY = 0.0;
  DecodedGroups Groups;
};

// The block that an INSERT of a name expands: the first one stored under it.
struct StoredBlock {
  uint32_t FileHash = 0;            // its block file is named by this value
  DecodedBlock* Decoded = nullptr;  // nullptr: its copies are read from the file
};

// The block files of a run, and the blocks it keeps in memory.
struct BlockStore {
  // The caller's settings; they outlive the run, like the record limit. The
  // decoded blocks of a run take at most MemoryBudget bytes (0: every block
  // is read from its file); a run that would expand more than CopyLimit
  // block copies stops (0: no limit).
  std::size_t MemoryBudget = kDefaultBlockMemory;
  uint64_t CopyLimit = kDefaultCopyLimit;

  FileHandle BlockHandle = kNoFile;
  FixedText<kMaxNativePathLength> BlockPath;
  double BlockBaseX = 0.0;
  double BlockBaseY = 0.0;
  double BlockBaseZ = 0.0;  // the modern reader's, kept by name where it is not 0
  std::unordered_map<std::string, double> BaseZOfName;
  std::vector<std::string> CreatedBlockFiles;
  // Hash values whose names are known to be taken in the block directory, by
  // a block file of this run or by a file found there. Each leads on to a
  // later value that may still be free, so that a block file is created
  // without trying again every name that the blocks before it took.
  std::unordered_map<uint32_t, uint32_t> TakenBlockHashes;
  // The first block stored under each name, the one an INSERT of that name
  // expands.
  std::unordered_map<std::string, StoredBlock> BlockOfName;
  // The blocks kept in memory, and the bytes they take as allocated. The
  // block being stored is decoded into Decoding while it fits (DecodingFits).
  std::vector<std::unique_ptr<DecodedBlock>> DecodedBlocks;
  std::size_t DecodedBytes = 0;
  DecodedGroups Decoding;
  bool DecodingFits = false;
  // Block copies expanded in this run.
  uint64_t CopyCount = 0;
  // The block file being written (slot 0), so that the error path closes it;
  // the files being read are the kept ones below.
  FileHandle OpenBlockHandles[kInputSlots] = {kNoFile, kNoFile, kNoFile, kNoFile, kNoFile, kNoFile,
                                              kNoFile, kNoFile, kNoFile, kNoFile, kNoFile, kNoFile,
                                              kNoFile, kNoFile, kNoFile, kNoFile, kNoFile, kNoFile,
                                              kNoFile, kNoFile, kNoFile, kNoFile};
  // The block file that each depth read last, kept open after its copy so
  // that the next copy of the same block reads it again from its start
  // without opening it anew (an array of 10 000 cells is one open, not
  // 10 000). Closed when a depth reads another block, and at the end of the
  // run. KeptBlockHash is the hash value of the file's name.
  FileHandle KeptBlockHandles[kInputSlots] = {kNoFile, kNoFile, kNoFile, kNoFile, kNoFile, kNoFile,
                                              kNoFile, kNoFile, kNoFile, kNoFile, kNoFile, kNoFile,
                                              kNoFile, kNoFile, kNoFile, kNoFile, kNoFile, kNoFile,
                                              kNoFile, kNoFile, kNoFile, kNoFile};
  uint32_t KeptBlockHash[kInputSlots] = {};
  // Lines of the block file being written, gathered before a write.
  std::unique_ptr<char[]> WriteBuffer;
  std::size_t WriteFill = 0;
};
static_assert(kInputSlots == 22, "OpenBlockHandles lists one kNoFile per input slot");

// The run's block store, made on first use.
BlockStore& Blocks(Conversion& run);

uint32_t BlockNameHash(const char* name);

// Creates the block file of CurrentBlockName for writing: BlockPath and
// BlockHandle are set (Error 15).
void CreateBlockFile(Conversion& run);
// One line of the block file being written (Error 16).
void WriteBlockLine(Conversion& run, const char* text);
// The current group, as the block file being written receives it: into the
// block's decoded form too, while it fits the budget.
void DecodeBlockGroup(Conversion& run);
// Ends the block being stored: its file ends with 0/EOB (Error 16) and,
// when it fitted, it is kept in memory.
void FinishBlock(Conversion& run);
// The name and base point groups that open every block file (Errors 16, 21).
void WriteBlockHeader(Conversion& run);
// Writes what is left and closes the block file being written (Error 16).
void CloseWrittenBlockFile(Conversion& run);
// A base point coordinate as the block file stores it ("%.12f"); false when
// the text would be longer than a line may be.
bool FormatBaseCoordinate(double value, char* out, std::size_t size);

// The block that an INSERT of CurrentBlockName expands; nullptr when no block
// of that name was stored.
const StoredBlock* FindBlock(Conversion& run);
// Makes the block the reader's input, read up to and including its base
// point, with LineCount set so that the block's first entity line is line 1:
// its decoded groups, or its block file. base is the base point as read
// (without the unit factor). Error 15, naming the line where, if the block is
// nullptr (none of that name was stored) or its file cannot be read.
void OpenBlock(Conversion& run, const StoredBlock* block, At where, Point& base);
// Whether a BLOCK of that name was stored in this run.
bool BlockDefined(Conversion& run, std::string_view name);
// The base point's Z of the block being stored (BlockBaseZ), and of a block
// by name (0 where it has none).
void KeepBlockBaseZ(Conversion& run);
double BlockBaseZOf(Conversion& run, std::string_view name);
// Closes the block file read at the current BlockDepth (Error 16).
void CloseReadBlockFile(Conversion& run);
// Closes the block files kept open for further copies (Error 16).
void CloseKeptBlockFiles(Conversion& run);

// Deletes every block file this run created, no other file, and forgets the
// blocks of the run.
void DeleteBlockFiles(Conversion& run);
// Closes every open block file, at every depth, ignoring failures (the error
// path).
void CloseBlockFileQuietly(Conversion& run);

}  // namespace dz
