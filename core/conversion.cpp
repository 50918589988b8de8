// The conversion context.
#include "core/conversion.h"

namespace dz {

Conversion::Conversion(Hooks& h, FileService& f) : hooks(h), files(f) {}

}  // namespace dz
