// The conversion context: all state of one conversion run, grouped by
// concern. Every operation of the converter takes it by reference, so that
// two conversions can run side by side in one process.
#pragma once

#include <memory>

#include "core/dispatch.h"
#include "core/drawing.h"
#include "core/fixed_text.h"
#include "core/group_reader.h"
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

struct RunPaths {
  PathText SourcePath;
  PathText TargetPath;
  PathText InputPath;
  PathText OutputPath;
  PathText TempDir;
  PathText DrawingName;
  // Where the block files go: TempDir, unless the caller of ConvertFile set
  // BlockDirOverride (a directory path ending with "/") for this run.
  PathText BlockDir;
  PathText BlockDirOverride;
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
  GroupReader reader;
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
