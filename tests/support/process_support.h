// Running the built programs from tests.
#pragma once

#include <string>
#include <vector>

namespace dz::test {

struct ProcessResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

// Runs program with args in directory cwd (empty: the current one), with
// standard input from /dev/null; extra environment entries "NAME=value".
ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& cwd = "", const std::vector<std::string>& env = {});

// Runs program with standard output and standard error on one terminal of
// the given width (a pseudo-terminal in raw mode, so that the bytes arrive as
// written); out holds everything written to it, err stays empty.
ProcessResult RunOnTerminal(const std::string& program, const std::vector<std::string>& args,
                            int columns = 80, const std::vector<std::string>& env = {});

}  // namespace dz::test
