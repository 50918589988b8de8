// What the runs in progress have made, and the signals that remove it.
#include "tools/dxf2zrg/created_files.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <system_error>
#include <thread>

namespace dz {

void CreatedFiles::RemoveAll() {
  for (const std::string& f : files_) ::unlink(f.c_str());
  for (const std::string& d : dirs_) ::rmdir(d.c_str());
  files_.clear();
  dirs_.clear();
}

CreateStatus TrackedFiles::CreateNew(const char* path, FileHandle* handle) {
  std::lock_guard<std::mutex> lock(created_.mutex());
  const CreateStatus status = ForwardingFiles::CreateNew(path, handle);
  if (status == CreateStatus::Created) created_.Add(path);
  return status;
}

bool TrackedFiles::Remove(const char* path) {
  std::lock_guard<std::mutex> lock(created_.mutex());
  created_.Drop(path);
  return ForwardingFiles::Remove(path);
}

bool TrackedFiles::Rename(const char* from, const char* to) {
  std::lock_guard<std::mutex> lock(created_.mutex());
  const bool renamed = ForwardingFiles::Rename(from, to);
  if (renamed) created_.Drop(from);
  return renamed;
}

bool TrackedFiles::MakeTempDirectory(char* pathTemplate) {
  std::lock_guard<std::mutex> lock(created_.mutex());
  const bool made = ForwardingFiles::MakeTempDirectory(pathTemplate);
  if (made) created_.AddDir(pathTemplate);
  return made;
}

bool TrackedFiles::RemoveDirectory(const char* path) {
  std::lock_guard<std::mutex> lock(created_.mutex());
  std::string dir = path;
  if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  created_.DropDir(dir);
  return ForwardingFiles::RemoveDirectory(path);
}

void StartSignalWatch(CreatedFiles& created, std::function<void(int)> beforeExit) {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    struct sigaction old;
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaddset(&set, sig);
  }
  sigset_t before;
  if (::pthread_sigmask(SIG_BLOCK, &set, &before) != 0) return;
  try {
    std::thread([set, &created, beforeExit] {
      int sig = 0;
      if (::sigwait(&set, &sig) != 0) return;
      created.mutex().lock();  // never unlocked: no run creates a file from now on
      created.RemoveAll();
      if (beforeExit) beforeExit(sig);
      std::fflush(stdout);
      // A line counter on the terminal goes with the program.
      if (::isatty(STDERR_FILENO)) std::fputs("\r\033[K", stderr);
      ::signal(sig, SIG_DFL);
      sigset_t one;
      sigemptyset(&one);
      sigaddset(&one, sig);
      ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
      ::raise(sig);
      ::_exit(128 + sig);
    }).detach();
  } catch (const std::system_error&) {
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }
}

}  // namespace dz
