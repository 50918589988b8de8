// Not converted yet: the entity is skipped.
#include "core/dispatch.h"
#include "entities/handlers.h"

namespace dz {

void ConvertCircle(Conversion& run) { SkipEntity(run); }

}  // namespace dz
