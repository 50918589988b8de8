// The block store: block definitions as temporary text files in the block
// directory, named by a hash of the block name.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/errors.h"

namespace dz {

struct Conversion;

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
