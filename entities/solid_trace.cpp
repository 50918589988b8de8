// Not converted yet: the entities are skipped.
#include "core/dispatch.h"
#include "entities/handlers.h"

namespace dz {

void ConvertSolid(Conversion& run) { SkipEntity(run); }
void ConvertTrace(Conversion& run) { SkipEntity(run); }

}  // namespace dz
