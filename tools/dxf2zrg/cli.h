// The command-line converter: one file, every DXF file of a directory, or
// the drawings of a list.
#pragma once

namespace dz {

// Runs the command line; returns the exit status (0 converted, 1 a
// conversion failed, 2 the tool could not run: usage, an unreadable list or
// directory, a report that cannot be written).
int RunDxf2Zrg(int argc, char** argv);

}  // namespace dz
