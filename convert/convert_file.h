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
// nothing of the run is left behind, and what TargetPath named before the
// run is as it was:
//   StartRun, ReadSections, FinishRun; on a RunAborted, AbandonRun.
bool ConvertFile(Conversion& run);

// Resets the run's state, derives the paths and opens the drawing and the
// target file (Errors 1 and 2, and 15 for a directory whose path is too
// long for the run's files).
void StartRun(Conversion& run);
// HEADER, TABLES and BLOCKS, each if it is there, then ENTITIES and EOF.
void ReadSections(Conversion& run);
// Finishes the target (its header's length and object count, synced), puts
// it in the place of the file the target path names (or copies it to the
// stream), removes the block files and the run's private directory.
void FinishRun(Conversion& run);
// Closes whatever the run left open and removes what it made (the target
// being written, the block files, the private directory), ignoring every
// failure: the end of a failed run. What the target path names is never
// touched.
void AbandonRun(Conversion& run);

// Opens the drawing; refuses a target that is not a regular file or nothing;
// makes the private directory (removing those of killed runs beside it) and
// creates the target to be written in it.
void OpenFiles(Conversion& run);
// Closes the drawing and the target being written (Error 3).
void CloseFiles(Conversion& run);
// Closes whatever is open, ignoring every failure (the error path).
void CloseFilesQuietly(Conversion& run);

// Splits the target path into TempDir and DrawingName; false when it has no
// directory separator: "/", and with dosSeparators "\\" and ":" too.
bool SplitTargetPath(std::string_view target, bool dosSeparators, PathText& tempDir,
                     PathText& drawingName);

}  // namespace dz
