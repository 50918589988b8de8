// The entity loop.
#include "core/dispatch.h"

#include <cstdlib>
#include <cstring>

#include "core/conversion.h"
#include "core/errors.h"
#include "core/group_reader.h"

namespace dz {

void SkipEntity(Conversion& run) {
  do ReadGroup(run);
  while (run.reader.GroupCode != 0);
  LookupKeyword(run);
}

void DispatchEntities(Conversion& run) {
  GroupReader& r = run.reader;
  ReadGroup(run);
  if (r.GroupCode != 0) ReportError(run, Error::IncorrectGroup, GroupLines(run));
  LookupKeyword(run);

  // Every run has its table: the one the caller of the run gave.
  if (!run.handlers) std::abort();
  const EntityHandlerTable& handlers = *run.handlers;
  const int16_t end = r.BlockDepth == 0 ? KwENDSEC : KwEOB;
  while (r.KeywordIndex != end) {
    const EntityHandler handler =
        r.KeywordIndex >= 0 ? handlers[static_cast<std::size_t>(r.KeywordIndex)] : nullptr;
    (handler ? handler : SkipEntity)(run);
  }
}

}  // namespace dz
