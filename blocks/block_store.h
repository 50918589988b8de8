// The block store: block definitions as temporary text files in the target's
// directory, named by a hash of the block name.
#pragma once

#include <cstdint>

namespace dz {

struct Conversion;

uint32_t BlockNameHash(const char* name);
void CreateBlockFile(Conversion& run);
void WriteBlockLine(Conversion& run, const char* text);
void WriteBlockHeader(Conversion& run);
void OpenBlockFile(Conversion& run);
// Deletes every block file this run created; no other file is touched.
void DeleteBlockFiles(Conversion& run);
// Closes the block file if one is open, ignoring a failure (the error path).
void CloseBlockFileQuietly(Conversion& run);

}  // namespace dz
