// The keyword -> handler table of the converter.
#include "convert/entity_handlers.h"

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
  return t;
}

constexpr EntityHandlerTable kEntityHandlers = BuildEntityHandlers();

}  // namespace

const EntityHandlerTable& EntityHandlers() {
  return kEntityHandlers;
}

}  // namespace dz
