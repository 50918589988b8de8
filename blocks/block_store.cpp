// The block store. Only the clean-up exists yet: no block file is created.
#include "blocks/block_store.h"

#include "core/conversion.h"

namespace dz {

void DeleteBlockFiles(Conversion& run) {
  for (const std::string& path : run.blocks.CreatedBlockFiles) run.files.Remove(path.c_str());
  run.blocks.CreatedBlockFiles.clear();
}

void CloseBlockFileQuietly(Conversion& run) {
  if (run.blocks.BlockHandle != kNoFile) run.files.Close(run.blocks.BlockHandle);
  run.blocks.BlockHandle = kNoFile;
}

}  // namespace dz
