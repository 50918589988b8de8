// The entity loop: each entity of the ENTITIES section or of an inserted
// block goes to the handler of its keyword.
#pragma once

#include <array>
#include <cstdint>

#include "core/limits.h"

namespace dz {

struct Conversion;

// An entity handler is called with its keyword's code 0 group just read and
// returns with the next entity's code 0 group read and looked up.
using EntityHandler = void (*)(Conversion& run);
// The handler of each keyword (nullptr: the entity is skipped).
using EntityHandlerTable = std::array<EntityHandler, kKeywordCount>;

// Reads the entities of the ENTITIES section (BlockDepth 0, up to ENDSEC) or
// of a block being expanded (deeper, up to EOB), each with the handler that
// run.handlers names for its keyword.
void DispatchEntities(Conversion& run);
// The handler of everything that is not converted.
void SkipEntity(Conversion& run);

}  // namespace dz
