// The converter's file services on DOS-form paths: every path is mapped onto
// the Linux file system by the window layer's drive mapping, so the run's
// messages name the paths the user chose.
#pragma once

#include "platform/files/files.h"

namespace dz {

// Maps each path with NativePath, then uses the system's files.
FileService& DosFiles();

}  // namespace dz
