// One running program per module, user and display: a lock file held for
// the life of the process.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/internal.h"

namespace dz {

bool ClaimSingleInstance(const char* moduleName) {
  if (Sys().backend == Backend::Headless) return !Sys().otherInstance;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string dir = runtime && *runtime ? runtime : "/tmp";
  const char* display = std::getenv("DISPLAY");
  std::string name = std::string(moduleName ? moduleName : "program") + "-" +
                     std::to_string(::getuid()) + "-" + (display ? display : "") + ".lock";
  for (char& c : name)
    if (c == '/') c = '_';
  int fd = ::open((dir + "/" + name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return true;  // no lock to be had: let the program run
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  return true;  // the descriptor stays open until the process ends
}

}  // namespace dz
