// The keyword -> handler table of the converter: which handler converts
// which entity. A new entity handler is entered here.
#pragma once

#include "core/dispatch.h"

namespace dz {

// The R12 reader's table.
const EntityHandlerTable& EntityHandlers();
// The modern reader's: the R12 reader's entities and the keywords that only
// the modern reader converts (ATTRIB after an INSERT, ATTDEF, DIMENSION).
const EntityHandlerTable& ModernEntityHandlers();
// The modern reader's entities whose names are not keywords.
NamedHandlers NamedEntityHandlers();

}  // namespace dz
