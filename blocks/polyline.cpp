// Not converted yet: the entity is skipped.
#include "core/dispatch.h"
#include "entities/handlers.h"

namespace dz {

void ConvertPolyline(Conversion& run) { SkipEntity(run); }

}  // namespace dz
