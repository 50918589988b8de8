// dxf_zrg's command line: --help and --version as the other two programs
// answer them, and what it is started with (a start directory, or DXF files
// to convert, each as a Linux path or in DOS form).
#pragma once

#include <string>
#include <vector>

#include "shell/main_window.h"

namespace dz {

// Reads the options. False when the program is to end at once with *exitCode
// (0 after --help and --version, 2 after a usage error); the text has been
// written. args gets the paths given.
bool ParseCommandLine(int argc, char** argv, std::vector<std::string>* args, int* exitCode);

// The start of the program for the paths given (the window system must run):
// nothing, one directory, or files. False with the reason in *error and the
// exit status in *exitCode: 1 when a path cannot be reached, 2 when
// directories and files are mixed (a usage error).
bool StartFromPaths(const std::vector<std::string>& args, ShellStart* start, std::string* error,
                    int* exitCode);

}  // namespace dz
