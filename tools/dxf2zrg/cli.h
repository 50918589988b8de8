// The command-line converter: one file, or every DXF file of a directory.
#pragma once

namespace dz {

// Runs the command line; returns the exit status (0 converted, 1 a
// conversion failed, 2 usage error).
int RunDxf2Zrg(int argc, char** argv);

}  // namespace dz
