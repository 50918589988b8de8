// The keyword -> handler table of the converter.
#include "convert/entity_handlers.h"

#include <array>

#include "blocks/insert.h"
#include "core/group_reader.h"
#include "entities/handlers.h"

namespace dz {
namespace {

constexpr EntityHandlerTable BuildEntityHandlers() {
  EntityHandlerTable t{};  // every other keyword: skipped
  t[KwLINE] = ConvertLine;
  t[KwCIRCLE] = ConvertCircle;
  t[KwARC] = ConvertArc;
  t[KwSOLID] = ConvertSolid;
  t[KwTEXT] = ConvertText;
  t[KwINSERT] = ConvertInsert;
  t[KwPOLYLINE] = ConvertPolyline;
  t[KwTRACE] = ConvertTrace;
  t[KwPOINT] = ConvertPoint;
  t[Kw3DFACE] = Convert3dFace;
  return t;
}

constexpr EntityHandlerTable kEntityHandlers = BuildEntityHandlers();

constexpr EntityHandlerTable BuildModernEntityHandlers() {
  EntityHandlerTable t = BuildEntityHandlers();
  t[KwATTRIB] = ConvertAttrib;
  t[KwATTDEF] = ConvertAttdef;
  t[KwDIMENSION] = ConvertDimension;
  return t;
}

constexpr EntityHandlerTable kModernEntityHandlers = BuildModernEntityHandlers();

// The modern reader reads the entities above, with their modern groups, and
// these, which R12 has no keyword for: one row per entity type, its name and
// its handler. A new entity of modern drawings is a row here and a handler
// in entities/.
constexpr auto kNamedEntityHandlers = std::to_array<NamedHandler>({
    {"LWPOLYLINE", ConvertLwPolyline},
    {"ELLIPSE", ConvertEllipse},
    {"SPLINE", ConvertSpline},
    {"HELIX", ConvertSpline},
    {"MTEXT", ConvertMtext},
    {"HATCH", ConvertHatch},
    {"LEADER", ConvertLeader},
    {"ARC_DIMENSION", ConvertDimension},
    {"LARGE_RADIAL_DIMENSION", ConvertDimension},
    {"ACAD_TABLE", ConvertAcadTable},
});

}  // namespace

const EntityHandlerTable& EntityHandlers() {
  return kEntityHandlers;
}

const EntityHandlerTable& ModernEntityHandlers() {
  return kModernEntityHandlers;
}

NamedHandlers NamedEntityHandlers() {
  return kNamedEntityHandlers;
}

}  // namespace dz
