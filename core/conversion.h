// The conversion context: all state of one conversion run, grouped by
// concern. Every operation of the converter takes it by reference, so that
// two conversions can run side by side in one process.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/dispatch.h"
#include "core/hooks.h"
#include "core/layers.h"
#include "core/limits.h"
#include "platform/files/files.h"
#include "core/output.h"
#include "zrg/records.h"
#include "zrg/zrg_writer.h"
#include "geom/transform.h"

namespace dz {

// The reader's buffer as one unit, saved and restored whole when the input is
// switched between the drawing and a block file. Each input slot (the drawing,
// and one block file per nesting depth) has a buffer of its own, so a saved
// state stays valid while a nested input is read.
struct ReaderState {
  char* InputBuffer = nullptr;
  int32_t InputPos = 0;
  int32_t InputFill = -1;  // -1: nothing read yet
  bool InputEnded = false; // a Ctrl-Z was met: the input ends there
};

struct GroupReader {
  FileHandle InputHandle = kNoFile;
  ReaderState State;
  int32_t LineCount = 0;
  char CodeLine[kLineBufferSize] = {};
  int16_t CodeLineLength = 0;
  char ValueLine[kLineBufferSize] = {};
  int16_t ValueLineLength = 0;
  int16_t GroupCode = 0;
  char GroupValue[kLineBufferSize] = {};
  int16_t GroupValueLength = 0;
  int16_t KeywordIndex = -1;
  int16_t IntValue = 0;
  double DoubleValue = 0.0;
  int16_t BlockDepth = 0;
  char CurrentBlockName[kTextBufferSize] = {};

  std::unique_ptr<char[]> Buffers[kInputSlots];  // allocated on first use
};

struct BlockStore {
  FileHandle BlockHandle = kNoFile;
  char BlockPath[kTextBufferSize] = {};
  double BlockBaseX = 0.0;
  double BlockBaseY = 0.0;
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

struct RunPaths {
  char SourcePath[kTextBufferSize] = {};
  char TargetPath[kTextBufferSize] = {};
  char InputPath[kTextBufferSize] = {};
  char OutputPath[kTextBufferSize] = {};
  char TempDir[kTextBufferSize] = {};
  char DrawingName[kTextBufferSize] = {};
  // Where the block files go: TempDir, unless the caller of ConvertFile set
  // BlockDirOverride (a directory path ending with "/") for this run.
  char BlockDir[kTextBufferSize] = {};
  char BlockDirOverride[kTextBufferSize] = {};
  FileHandle DxfHandle = kNoFile;
  FileHandle OutputHandle = kNoFile;
  bool OutputCreated = false;  // this run created (or emptied) OutputPath
};

struct Conversion {
  Conversion(Hooks& hooks, FileService& files);

  Hooks& hooks;
  FileService& files;
  // The entity handlers of the run, by keyword; set when a run starts.
  const EntityHandlerTable* handlers = nullptr;

  RunPaths paths;
  GroupReader reader;
  LayerTable layers;
  ByBlockState byBlock;
  TransformState transform;
  RecordBuffer record;
  ZrgWriter writer;
  OutputState output;
  BlockStore blocks;
};

}  // namespace dz
