// Running the built programs from tests.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <string>
#include <utility>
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

// How StartProgram starts a program.
struct Launch {
  std::vector<std::string> args;
  std::string cwd;                             // empty: the current directory
  int out = -1;                                // standard output; -1: a file of the logs
  std::vector<std::string> env;                // extra entries "NAME=value"
  std::vector<std::pair<int, rlim_t>> limits;  // soft limits (RLIMIT_*) to set
};

// Starts program and returns at once: standard input from /dev/null,
// standard output (unless launch.out gives one) and error into files in
// logDir, and no descriptor beyond those three.
pid_t StartProgram(const std::string& program, const Launch& launch, const std::string& logDir);
// Waits for a program that StartProgram started and reads what it wrote.
ProcessResult WaitProgram(pid_t pid, const std::string& logDir);

}  // namespace dz::test
