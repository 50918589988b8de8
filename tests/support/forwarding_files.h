// The base of the tests' file-service fakes: each fake overrides only the
// calls it changes or counts (platform/files/forwarding_files.h).
#pragma once

#include "platform/files/forwarding_files.h"

namespace dz::test {

using ForwardingFiles = dz::ForwardingFiles;

}  // namespace dz::test
