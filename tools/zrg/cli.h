// The zrg inspector: "zrg dump FILE" shows what a ZRG file holds, "zrg check
// FILE" lists everything in it that the converter would not have written.
#pragma once

namespace dz {

// Runs the command line; returns the exit status: 0 done (check: the file
// is valid), 1 the file is not valid or could not be read whole, 2 usage
// error or a file that cannot be read at all.
int RunZrg(int argc, char** argv);

}  // namespace dz
