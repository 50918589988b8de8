// One conversion run: how it starts, the fixed order of the DXF sections,
// how it finishes, and the one place where a failed run is abandoned.
#pragma once

#include <string_view>

#include "core/conversion.h"

namespace dz {

// Sets the source and target paths of the next run; false when one of them is
// longer than a path may be.
bool SetRunPaths(Conversion& run, const char* source, const char* target);

// Converts the file named by the run's SourcePath into TargetPath (see
// SetRunPaths). True on success; on failure the message has been shown and
// nothing of the run is left behind:
//   StartRun, ReadSections, FinishRun; on a RunAborted, AbandonRun.
bool ConvertFile(Conversion& run);

// Resets the run's state, derives the paths and opens the drawing and the
// target file (Errors 1 and 2).
void StartRun(Conversion& run);
// HEADER, TABLES and BLOCKS, each if it is there, then ENTITIES and EOF.
void ReadSections(Conversion& run);
// Closes the files, writes the header's length and object count and removes
// the block files.
void FinishRun(Conversion& run);
// Closes whatever the run left open and removes what it made (the target
// file, the block files), ignoring every failure: the end of a failed run.
void AbandonRun(Conversion& run);

void OpenFiles(Conversion& run);
// Closes the drawing and the target file; a failure to finish the target
// file is Error 3.
void CloseFiles(Conversion& run);
// Closes whatever is open, ignoring every failure (the error path).
void CloseFilesQuietly(Conversion& run);

// Splits the target path into TempDir and DrawingName; false when it has no
// directory separator ("\\", ":" or "/").
bool SplitTargetPath(std::string_view target, PathText& tempDir, PathText& drawingName);

}  // namespace dz
