// MTEXT as text records, for the MTEXT entity and for the MTEXT that an
// ATTRIB embeds (entities/attributes.cpp).
#pragma once

#include "core/modern_attributes.h"

namespace dz {

struct Conversion;
struct EntityAttributes;

// Reads the groups of an MTEXT from the current group on, up to the next
// code 0 group (read and looked up), and writes its lines when draw is set.
// The colour and layer are those of attributes, the plane that of its
// extrusion. Used for the embedded MTEXT of an ATTRIB, after its group 101.
void ConvertEmbeddedMtext(Conversion& run, const EntityAttributes& owner,
                          const ResolvedAttributes& attributes, bool draw);

}  // namespace dz
