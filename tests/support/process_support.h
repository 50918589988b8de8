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

}  // namespace dz::test
