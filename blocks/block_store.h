// The block store: block definitions as temporary text files in the block
// directory, named by a hash of the block name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/errors.h"
#include "core/fixed_text.h"
#include "core/limits.h"
#include "platform/files/files.h"

namespace dz {

struct Conversion;

// The block files of a run.
struct BlockStore {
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
  // The hash value of the file of the first block stored under each name, the
  // one an INSERT of that name reads.
  std::unordered_map<std::string, uint32_t> BlockFileOfName;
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
// The name and base point groups that open every block file (Errors 16, 21).
void WriteBlockHeader(Conversion& run);
// Writes what is left and closes the block file being written (Error 16).
void CloseWrittenBlockFile(Conversion& run);
// A base point coordinate as the block file stores it ("%.12f"); false when
// the text would be longer than a line may be.
bool FormatBaseCoordinate(double value, char* out, std::size_t size);

// Makes the block file of CurrentBlockName the reader's input, read up to and
// including its name group, with LineCount set so that the block's first
// entity line is line 1. Error 15, naming the line where, if no block of that
// name was stored.
void OpenBlockFile(Conversion& run, At where);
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

// Deletes every block file this run created; no other file is touched.
void DeleteBlockFiles(Conversion& run);
// Closes every open block file, at every depth, ignoring failures (the error
// path).
void CloseBlockFileQuietly(Conversion& run);

}  // namespace dz
