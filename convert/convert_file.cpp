// One conversion run: how it starts, the fixed order of the DXF sections, how
// it finishes, and the one place where a failed run is abandoned.
#include "convert/convert_file.h"

#include <cstring>

#include "blocks/block_store.h"
#include "blocks/blocks_section.h"
#include "convert/entity_handlers.h"
#include "core/conversion.h"
#include "core/dispatch.h"
#include "core/errors.h"
#include "core/group_reader.h"
#include "core/output.h"
#include "core/tables.h"

namespace dz {
namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == ':' || c == '/';
}

// The drawing, and the group after each section, must open a section:
// 0/SECTION, then its name.
void OpenSection(Conversion& run) {
  ReadGroup(run);
  LookupKeyword(run);
  if (run.reader.GroupCode != 0 || run.reader.KeywordIndex != KwSECTION)
    ReportError(run, Error::IncorrectGroup, GroupLines(run));
  ReadGroup(run);
  LookupKeyword(run);
}

bool IsSectionName(const Conversion& run, Keyword name) {
  return run.reader.GroupCode == 2 && run.reader.KeywordIndex == name;
}

}  // namespace

bool SetRunPaths(Conversion& run, const char* source, const char* target) {
  if (std::strlen(source) > static_cast<std::size_t>(kMaxTextLength) ||
      std::strlen(target) > static_cast<std::size_t>(kMaxTextLength))
    return false;
  run.paths.SourcePath.Assign(source);
  run.paths.TargetPath.Assign(target);
  return true;
}

bool SplitTargetPath(std::string_view target, PathText& tempDir, PathText& drawingName) {
  const int length = static_cast<int>(target.size());
  int nameEnd = length;
  int separator = -1;
  for (int i = length - 1; i >= 0; --i) {
    const char c = target[static_cast<std::size_t>(i)];
    if (c == '.') nameEnd = i;
    if (IsSeparator(c)) {
      separator = i;
      break;
    }
  }
  if (separator < 0) return false;
  const std::size_t nameStart = static_cast<std::size_t>(separator + 1);
  tempDir.Assign(target.substr(0, nameStart));
  int nameLength = nameEnd - (separator + 1);
  if (nameLength > kMaxDrawingName) nameLength = kMaxDrawingName;
  drawingName.Assign(target.substr(nameStart, static_cast<std::size_t>(nameLength)));
  return true;
}

void OpenFiles(Conversion& run) {
  const RunPaths& p = run.paths;
  GroupReader& r = run.reader;
  OutputState& o = run.output;
  r.DxfHandle = run.files.OpenRead(p.InputPath.c_str());
  if (r.DxfHandle < 0) {
    r.DxfHandle = kNoFile;
    ReportError(run, Error::OpeningFile, {}, WhichFile::Input);
  }
  // Creating the target over the drawing itself would destroy the drawing.
  if (run.files.SameFile(p.InputPath.c_str(), p.OutputPath.c_str()))
    ReportError(run, Error::OpeningFile, {}, WhichFile::Output);
  o.OutputHandle = run.files.Create(p.OutputPath.c_str());
  if (o.OutputHandle < 0) {
    o.OutputHandle = kNoFile;
    ReportError(run, Error::OpeningFile, {}, WhichFile::Output);
  }
  o.OutputCreated = true;
  InstallFreshReaderState(run);
}

void CloseFiles(Conversion& run) {
  GroupReader& r = run.reader;
  OutputState& o = run.output;
  if (o.OutputHandle != kNoFile) {
    FlushOutput(run);
    FileHandle out = o.OutputHandle;
    o.OutputHandle = kNoFile;
    if (!run.files.Close(out)) ReportError(run, Error::AccessingFile, {}, WhichFile::Output);
  }
  if (r.DxfHandle != kNoFile) {
    run.files.Close(r.DxfHandle);
    r.DxfHandle = kNoFile;
  }
  run.reader.InputHandle = kNoFile;
  InstallFreshReaderState(run);
}

void CloseFilesQuietly(Conversion& run) {
  GroupReader& r = run.reader;
  OutputState& o = run.output;
  if (o.OutputHandle != kNoFile) run.files.Close(o.OutputHandle);
  if (r.DxfHandle != kNoFile) run.files.Close(r.DxfHandle);
  o.OutputHandle = kNoFile;
  r.DxfHandle = kNoFile;
  run.writer.OutputFill = 0;
  run.reader.InputHandle = kNoFile;
  run.reader.State.InputPos = 0;
  run.reader.State.InputFill = -1;
  run.reader.State.InputEnded = false;
}

void ReadSections(Conversion& run) {
  run.reader.InputHandle = run.reader.DxfHandle;
  ResetLayerTable(run);

  OpenSection(run);
  if (IsSectionName(run, KwHEADER)) {
    ReadHeaderSection(run);
    OpenSection(run);
  }
  if (IsSectionName(run, KwTABLES)) {
    ReadTablesSection(run);
    OpenSection(run);
  }
  if (IsSectionName(run, KwBLOCKS)) {
    ReadBlocksSection(run);
    OpenSection(run);
  }
  if (!IsSectionName(run, KwENTITIES)) ReportError(run, Error::IncorrectGroup, GroupLines(run));

  WriteHeader(run);
  ResetTransformState(run.transform);
  run.byBlock.ByBlockColor = 0;
  run.byBlock.ByBlockLineStyle = 0;
  DispatchEntities(run);

  ReadGroup(run);
  LookupKeyword(run);
  if (run.reader.GroupCode != 0 || run.reader.KeywordIndex != KwEOF)
    ReportError(run, Error::IncorrectGroup, GroupLines(run));
}

void StartRun(Conversion& run) {
  // A run never starts inside the block of a run that failed before it.
  run.handlers = &EntityHandlers();
  run.reader.BlockDepth = 0;
  run.reader.CurrentBlockName.Clear();
  run.reader.LineCount = 0;
  run.byBlock.ByBlockColorActive = 0;
  run.byBlock.ByBlockLineTypeActive = 0;
  run.output.OutputCreated = false;
  Blocks(run).BlockHandle = kNoFile;
  Blocks(run).CreatedBlockFiles.clear();

  RunPaths& p = run.paths;
  p.OutputPath = p.TargetPath;
  if (!SplitTargetPath(p.TargetPath.View(), p.TempDir, p.DrawingName))
    ReportError(run, Error::IllegalCommandLine);
  p.BlockDir = p.BlockDirOverride.empty() ? p.TempDir : p.BlockDirOverride;
  p.InputPath = p.SourcePath;
  run.hooks.ShowWaitCursor();
  OpenFiles(run);
}

void FinishRun(Conversion& run) {
  CloseKeptBlockFiles(run);
  CloseFiles(run);
  RewriteHeader(run);
  DeleteBlockFiles(run);
}

void AbandonRun(Conversion& run) {
  CloseFilesQuietly(run);
  CloseBlockFileQuietly(run);
  if (run.output.OutputCreated) run.files.Remove(run.paths.OutputPath.c_str());
  run.output.OutputCreated = false;
  DeleteBlockFiles(run);
}

bool ConvertFile(Conversion& run) {
  bool success = false;
  try {
    StartRun(run);
    ReadSections(run);
    FinishRun(run);
    success = true;
  } catch (const RunAborted&) {
    AbandonRun(run);
  } catch (...) {
    // Not a fault of the drawing (memory ran out, say): the run is abandoned
    // all the same, and nothing of it stays behind.
    AbandonRun(run);
    run.hooks.ShowArrowCursor();
    throw;
  }
  run.hooks.ShowArrowCursor();
  return success;
}

}  // namespace dz
