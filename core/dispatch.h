// The entity loop: each entity of the ENTITIES section or of an inserted
// block goes to the handler of its keyword.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/limits.h"

namespace dz {

struct Conversion;

// An entity handler is called with its keyword's code 0 group just read and
// returns with the next entity's code 0 group read and looked up.
using EntityHandler = void (*)(Conversion& run);
// The handler of each keyword (nullptr: the entity is skipped).
using EntityHandlerTable = std::array<EntityHandler, kKeywordCount>;

// The modern reader's entities whose names are not keywords (LWPOLYLINE,
// ELLIPSE, ...): one row per entity type, its name and its handler.
struct NamedHandler {
  std::string_view Name;
  EntityHandler Handler;
};
using NamedHandlers = std::span<const NamedHandler>;

// Reads the entities of the ENTITIES section (BlockDepth 0, up to ENDSEC) or
// of a block being expanded (deeper, up to EOB), each with the handler that
// run.handlers names for its keyword (the modern reader: or run.namedHandlers
// for its name). Every entity is counted in the run's report. In the modern
// reader an entity fault skips the entity (unless the run is strict).
void DispatchEntities(Conversion& run);
// The ATTRIB entities after an INSERT with attributes (66 = 1) and the
// SEQEND that ends them (Error 10 without it), called by the INSERT's
// handler with the first of them current. In the modern reader each goes to
// the ATTRIB handler of run.handlers like any entity (counted, skipped on a
// fault), unless the INSERT itself was not drawn: they are then counted as
// not drawn for the same reason. Otherwise they are skipped and counted.
void DispatchAttributes(Conversion& run);
// Skips the current entity: its groups up to the next code 0 group, read and
// looked up.
void SkipEntity(Conversion& run);
// The handler of everything that is not converted: skips the entity and
// counts it in the report as unsupported.
void SkipUnsupportedEntity(Conversion& run);

}  // namespace dz
