// One conversion run: paths, files, the fixed order of the DXF sections.
#pragma once

namespace dz {

struct Conversion;

// Converts the file named by the run's SourcePath into TargetPath (see
// SetRunPaths). True on success; on failure the message has been shown and
// nothing of the run is left behind.
bool ConvertFile(Conversion& run);

// Closes whatever the run left open and removes what it made (the target
// file, the block files), ignoring every failure: the end of a failed run.
void AbandonRun(Conversion& run);

void OpenFiles(Conversion& run);
// Closes the drawing and the target file; a failure to finish the target
// file is Error 3.
void CloseFiles(Conversion& run);
// Closes whatever is open, ignoring every failure (the error path).
void CloseFilesQuietly(Conversion& run);
void ReadSections(Conversion& run);

// Splits the target path into TempDir and DrawingName; false when it has no
// directory separator ("\\", ":" or "/").
bool SplitTargetPath(const char* target, char* tempDir, char* drawingName);

}  // namespace dz
