// The BLOCKS section. Not stored yet: the section is consumed up to ENDSEC.
#include "blocks/blocks_section.h"

#include "core/conversion.h"
#include "core/group_reader.h"

namespace dz {

void ReadBlocksSection(Conversion& run) {
  do {
    ReadGroup(run);
    LookupKeyword(run);
  } while (run.reader.GroupCode != 0 || run.reader.KeywordIndex != KwENDSEC);
}

}  // namespace dz
