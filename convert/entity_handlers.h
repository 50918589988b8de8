// The keyword -> handler table of the converter: which handler converts
// which entity. A new entity handler is entered here.
#pragma once

#include "core/dispatch.h"

namespace dz {

const EntityHandlerTable& EntityHandlers();
// The modern reader's entities whose names are not keywords.
NamedHandlers NamedEntityHandlers();

}  // namespace dz
