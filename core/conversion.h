// The conversion context: all state of one conversion run, grouped by
// concern. Every operation of the converter takes it by reference, so that
// two conversions can run side by side in one process.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/dispatch.h"
#include "core/drawing.h"
#include "core/fixed_text.h"
#include "core/group_reader.h"
#include "core/group_table.h"
#include "core/hooks.h"
#include "core/layers.h"
#include "core/limits.h"
#include "core/output.h"
#include "core/run_report.h"
#include "geom/transform.h"
#include "platform/files/files.h"
#include "zrg/records.h"
#include "zrg/zrg_writer.h"

namespace dz {

struct BlockStore;     // blocks/block_store.h
struct ModernTables;   // core/modern_tables.h
struct EntityScratch;  // entities/entity_scratch.h

// A path or a name of the run: at most 255 characters.
using PathText = FixedText<kMaxTextLength>;
// A path as the operating system names it.
using NativePathText = FixedText<kMaxNativePathLength>;

struct RunPaths {
  // The paths as the caller gave them; the messages name these.
  PathText SourcePath;
  PathText TargetPath;
  PathText InputPath;
  PathText OutputPath;
  PathText TempDir;
  PathText DrawingName;
  // "\\" and ":" separate directories as "/" does (the desktop program's
  // DOS paths); on the command line they are characters of a name.
  bool DosSeparators = false;
  // Where a run whose target is "-" (standard output, see OutputState)
  // keeps its private directory, ending with "/"; set by the caller.
  NativePathText StreamDirectory;

  // Resolved once when the run starts, and used for every file call of the
  // run, so that a directory or a link that appears meanwhile changes
  // nothing: the drawing, the file the target names (its links followed),
  // the run's private directory in that file's directory (ending with "/"),
  // the target being written there, and where the block files go (the
  // private directory).
  NativePathText NativeInput;
  NativePathText FinalTarget;
  NativePathText RunDir;
  NativePathText TempTarget;
  NativePathText BlockDir;
};

// The run's private directory: made when the run starts, locked for the
// run's life, removed with everything in it when the run ends.
struct RunDirectory {
  FileHandle LockHandle = kNoFile;
  bool Made = false;  // RunDir exists and is this run's
  // Directories whose private directories left by killed runs this context
  // has removed already: once is enough.
  std::vector<std::string> Swept;
};

struct Conversion {
  Conversion(Hooks& hooks, FileService& files);

  Hooks& hooks;
  FileService& files;
  // The entity handlers of the run, by keyword; set when a run starts.
  const EntityHandlerTable* handlers = nullptr;
  // The modern reader's handlers of entities that have no keyword.
  NamedHandlers namedHandlers;
  // The cells of the INSERT whose ATTRIB entities are being converted.
  AttributeCells attributeCells;

  // The caller's settings, what the run learns about its drawing, and what
  // it converted and left out.
  ReadOptions options;
  DrawingState drawing;
  RunReport report;

  RunPaths paths;
  RunDirectory runDir;
  GroupReader reader;
  // Where each handler table's codes are (ReadGroups).
  FieldIndex fieldIndex;
  LayerTable layers;
  ByBlockState byBlock;
  TransformState transform;
  RecordBuffer record;
  ZrgWriter writer;
  OutputState output;
  // Made by blocks/ when the run first needs it, and destroyed by the
  // function it gave.
  std::unique_ptr<BlockStore, void (*)(BlockStore*)> blockStore{nullptr, nullptr};
  // The modern reader's tables (layers, line types) and the BYBLOCK values of
  // its inserts, made by core/modern_tables when a modern run starts.
  std::unique_ptr<ModernTables, void (*)(ModernTables*)> modern{nullptr, nullptr};
  // Working storage of entities that need more than a few values (polyface
  // meshes), made by entities/ on first use.
  std::unique_ptr<EntityScratch, void (*)(EntityScratch*)> entityScratch{nullptr, nullptr};
};

}  // namespace dz
