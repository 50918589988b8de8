// One running program per module, user and display: a lock file held for
// the life of the process. The program that holds it writes the X window to
// raise into the file; a later start finds it there, raises it and hands it
// the files it was given.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/internal.h"

namespace dz {

bool ClaimSingleInstance(const char* moduleName) {
  System& s = Sys();
  if (s.backend == Backend::Headless) return !s.otherInstance;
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
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    s.otherInstanceWindow = n > 0 ? std::strtoull(text, nullptr, 10) : 0;
    ::close(fd);
    return false;
  }
  s.instanceLock = fd;  // kept open until the platform shuts down
  return true;
}

void PublishInstanceWindow(WindowHandle window) {
  System& s = Sys();
  s.instanceWindow = window;
  if (s.instanceLock < 0) return;
  const std::string id = std::to_string(s.native->NativeId(window)) + "\n";
  if (::ftruncate(s.instanceLock, 0) == 0 &&
      ::pwrite(s.instanceLock, id.data(), id.size(), 0) != static_cast<ssize_t>(id.size()))
    (void)::ftruncate(s.instanceLock, 0);
}

bool ActivateOtherInstance(const std::vector<std::string>& paths) {
  System& s = Sys();
  if (s.backend == Backend::Headless) {
    s.activatedWith = paths;
    return s.otherInstance;
  }
  return s.otherInstanceWindow != 0 && s.native->ActivateOther(s.otherInstanceWindow, paths);
}

std::vector<std::string> TakeOpenRequests() {
  std::vector<std::string> paths;
  paths.swap(Sys().openRequests);
  return paths;
}

void InputOpenRequest(std::vector<std::string> paths) {
  System& s = Sys();
  s.openRequests.insert(s.openRequests.end(), paths.begin(), paths.end());
  if (Find(s.instanceWindow)) PostMessage(s.instanceWindow, WM_OPENREQUEST, 0, 0);
}

}  // namespace dz
