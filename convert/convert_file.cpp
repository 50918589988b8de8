// One conversion run: how it starts, the fixed order of the DXF sections, how
// it finishes, and the one place where a failed run is abandoned.
#include "convert/convert_file.h"

#include <errno.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "blocks/block_store.h"
#include "blocks/blocks_section.h"
#include "convert/entity_handlers.h"
#include "convert/modern_sections.h"
#include "convert/run_directory.h"
#include "core/conversion.h"
#include "core/dispatch.h"
#include "core/drawing.h"
#include "core/errors.h"
#include "core/group_reader.h"
#include "core/output.h"
#include "core/tables.h"

namespace dz {
namespace {

// Links followed in a row before a target is given up, as on Linux.
constexpr int kMaxLinks = 40;

bool IsSeparator(char c, bool dosSeparators) {
  return c == '/' || (dosSeparators && (c == '\\' || c == ':'));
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

// A target of "-" is the caller's stream, where the caller gave one.
bool IsStreamTarget(const Conversion& run) {
  return run.output.StreamHandle != kNoFile && run.paths.TargetPath.View() == "-";
}

// The directory part of a native path, up to and including its last "/";
// "./" for a bare name.
std::string_view DirectoryOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view("./") : path.substr(0, slash + 1);
}

// Error 2 for the output, with the reason "'path' what".
[[noreturn]] void RefuseTarget(Conversion& run, const char* path, const char* what) {
  char reason[kMaxNativePathLength + 128];
  std::snprintf(reason, sizeof reason, "'%s' %s", path, what);
  ReportErrorBecause(run, Error::OpeningFile, {}, WhichFile::Output, reason);
}

// Only a regular file, or nothing, can take the target's place: a device, a
// FIFO, a socket or a directory is refused before anything is made. target
// is the path as given: the system follows every link, those of /dev/stdout
// to a pipe included.
void CheckTarget(Conversion& run, const char* target) {
  const FileKind kind = run.files.KindOf(target);
  run.output.ReplacesFile = kind == FileKind::Regular;
  switch (kind) {
    case FileKind::Missing:
    case FileKind::Regular:
      break;
    case FileKind::Directory:
      ReportFileError(run, Error::OpeningFile, {}, WhichFile::Output, target, EISDIR);
    case FileKind::Fifo:
      RefuseTarget(run, target, "is a FIFO, not a regular file");
    case FileKind::CharDevice:
      RefuseTarget(run, target, "is a character device, not a regular file");
    case FileKind::BlockDevice:
      RefuseTarget(run, target, "is a block device, not a regular file");
    case FileKind::Socket:
      RefuseTarget(run, target, "is a socket, not a regular file");
    case FileKind::Unknown:
      ReportFileError(run, Error::OpeningFile, {}, WhichFile::Output, target,
                      run.files.LastError());
  }
  // Replacing the drawing itself would destroy it.
  if (kind == FileKind::Regular && run.files.SameFile(run.paths.NativeInput.c_str(), target))
    RefuseTarget(run, target, "is the drawing itself");
}

// Checks the target (above) and sets FinalTarget to the file it names: a
// link is followed to the file it names (which the finished target
// replaces; the link stays), a dangling link to the file that it would name.
void ResolveTarget(Conversion& run) {
  RunPaths& p = run.paths;
  char native[kMaxNativePathLength + 1];
  if (!run.files.NativePath(p.OutputPath.c_str(), true, native, sizeof native))
    RefuseTarget(run, p.OutputPath.c_str(), "names no file of this system");
  CheckTarget(run, native);
  std::string path = native;
  for (int links = 0;; ++links) {
    char text[kMaxNativePathLength + 1];
    if (run.files.ReadLink(path.c_str(), text, sizeof text) < 0) break;
    if (links == kMaxLinks)
      ReportFileError(run, Error::OpeningFile, {}, WhichFile::Output, native, ELOOP);
    path = text[0] == '/' ? std::string(text) : std::string(DirectoryOf(path)) + text;
  }
  if (!p.FinalTarget.Assign(path))
    ReportFileError(run, Error::OpeningFile, {}, WhichFile::Output, native, ENAMETOOLONG);
}

// The drawing name of a target of "-": the source's file name up to its
// first ".".
void NameAfterSource(Conversion& run) {
  RunPaths& p = run.paths;
  const std::string_view source = p.SourcePath.View();
  std::size_t start = 0;
  for (std::size_t i = 0; i < source.size(); ++i)
    if (IsSeparator(source[i], p.DosSeparators)) start = i + 1;
  std::string_view name = source.substr(start);
  name = name.substr(0, std::min(name.find('.'), static_cast<std::size_t>(kMaxDrawingName)));
  p.DrawingName.Assign(name);
  p.TempDir.Clear();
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

bool SplitTargetPath(std::string_view target, bool dosSeparators, PathText& tempDir,
                     PathText& drawingName) {
  const int length = static_cast<int>(target.size());
  int nameEnd = length;
  int separator = -1;
  for (int i = length - 1; i >= 0; --i) {
    const char c = target[static_cast<std::size_t>(i)];
    if (c == '.') nameEnd = i;
    if (IsSeparator(c, dosSeparators)) {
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
  RunPaths& p = run.paths;
  GroupReader& r = run.reader;
  OutputState& o = run.output;

  char native[kMaxNativePathLength + 1];
  if (!run.files.NativePath(p.InputPath.c_str(), false, native, sizeof native))
    ReportErrorBecause(run, Error::OpeningFile, {}, WhichFile::Input,
                       "the path names no file of this system");
  p.NativeInput.Assign(native);
  r.DxfHandle = run.files.OpenRead(p.NativeInput.c_str());
  if (r.DxfHandle < 0) {
    r.DxfHandle = kNoFile;
    ReportFileError(run, Error::OpeningFile, {}, WhichFile::Input, p.NativeInput.c_str(),
                    run.files.LastError());
  }

  std::string_view directory;
  if (IsStreamTarget(run)) {
    p.FinalTarget.Clear();
    directory = p.StreamDirectory.View();
  } else {
    ResolveTarget(run);
    directory = DirectoryOf(p.FinalTarget.View());
  }
  // Every file of the run lies in its private directory: the longest path
  // must fit, whether the drawing has blocks or not.
  if (directory.size() + kRunDirPathExtra > static_cast<std::size_t>(kMaxNativePathLength)) {
    char reason[kMaxNativePathLength + 128];
    std::snprintf(reason, sizeof reason,
                  "the path of the directory '%.*s' is too long for the files of a run "
                  "(at most %zu characters)",
                  static_cast<int>(directory.size()), directory.data(),
                  static_cast<std::size_t>(kMaxNativePathLength) - kRunDirPathExtra);
    ReportErrorBecause(run, Error::OpeningTemporaryFile, {}, WhichFile::Input, reason);
  }
  RemoveLeftOvers(run, directory);
  MakeRunDirectory(run, directory);
  p.BlockDir = p.RunDir;
  p.TempTarget = p.RunDir;
  for (char c : kTempTargetName) (void)p.TempTarget.Push(c);

  FileHandle handle = kNoFile;
  if (run.files.CreateNew(p.TempTarget.c_str(), &handle) != CreateStatus::Created)
    ReportFileError(run, Error::OpeningFile, {}, WhichFile::Output, p.TempTarget.c_str(),
                    run.files.LastError());
  o.OutputHandle = handle;
  o.OutputCreated = true;
  InstallFreshReaderState(run);
}

void CloseFiles(Conversion& run) {
  GroupReader& r = run.reader;
  OutputState& o = run.output;
  if (o.OutputHandle != kNoFile) {
    FileHandle out = o.OutputHandle;
    o.OutputHandle = kNoFile;
    if (!run.files.Close(out))
      ReportFileError(run, Error::AccessingFile, {}, WhichFile::Output,
                      run.paths.OutputPath.c_str(), run.files.LastError());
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
  PeekDrawing(run);
  if (run.drawing.Modern) {
    run.handlers = &ModernEntityHandlers();
    ReadModernSections(run);
    return;
  }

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

  run.report.ReadingFinalEof = true;
  ReadGroup(run);
  LookupKeyword(run);
  if (run.reader.GroupCode != 0 || run.reader.KeywordIndex != KwEOF)
    ReportError(run, Error::IncorrectGroup, GroupLines(run));
}

void StartRun(Conversion& run) {
  // A run never starts inside the block of a run that failed before it.
  run.handlers = &EntityHandlers();
  run.namedHandlers = NamedEntityHandlers();
  ResetRunReport(run.report);
  run.drawing = DrawingState{};
  run.reader.ModernLines = false;
  run.reader.BlockDepth = 0;
  run.reader.CurrentBlockName.Clear();
  run.reader.LineCount = 0;
  run.byBlock.ByBlockColorActive = 0;
  run.byBlock.ByBlockLineTypeActive = 0;
  run.output.OutputCreated = false;
  run.output.ReplacesFile = false;
  Blocks(run).BlockHandle = kNoFile;
  Blocks(run).CreatedBlockFiles.clear();

  RunPaths& p = run.paths;
  p.OutputPath = p.TargetPath;
  if (IsStreamTarget(run))
    NameAfterSource(run);
  else if (!SplitTargetPath(p.TargetPath.View(), p.DosSeparators, p.TempDir, p.DrawingName))
    ReportError(run, Error::IllegalCommandLine);
  p.InputPath = p.SourcePath;
  run.hooks.ShowWaitCursor();
  OpenFiles(run);
}

void FinishRun(Conversion& run) {
  const bool stream = IsStreamTarget(run);
  CloseKeptBlockFiles(run);
  FlushOutput(run);
  RewriteHeader(run);
  // Synced before it takes its name: after a power cut the name holds the
  // earlier file or the whole new one. A copy to a stream needs no sync.
  if (stream) {
    CopyOutputToStream(run);
  } else {
    // A file that is replaced keeps who may read and write it.
    if (run.output.ReplacesFile)
      run.files.CopyPermissions(run.paths.FinalTarget.c_str(), run.output.OutputHandle);
    SyncOutput(run);
  }
  CloseFiles(run);
  RunPaths& p = run.paths;
  if (stream) {
    run.files.Remove(p.TempTarget.c_str());
  } else if (!run.files.Rename(p.TempTarget.c_str(), p.FinalTarget.c_str())) {
    ReportFileError(run, Error::AccessingFile, {}, WhichFile::Output, p.FinalTarget.c_str(),
                    run.files.LastError());
  }
  run.output.OutputCreated = false;
  DeleteBlockFiles(run);
  LeaveRunDirectory(run);
}

void AbandonRun(Conversion& run) {
  CloseFilesQuietly(run);
  CloseBlockFileQuietly(run);
  if (run.output.OutputCreated) run.files.Remove(run.paths.TempTarget.c_str());
  run.output.OutputCreated = false;
  DeleteBlockFiles(run);
  LeaveRunDirectory(run);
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
