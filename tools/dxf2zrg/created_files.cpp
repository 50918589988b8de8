// What the runs in progress have made, and the signals that remove it.
#include "tools/dxf2zrg/created_files.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <system_error>
#include <thread>

namespace dz {

CreatedFiles::Record& CreatedFiles::NewRecord() {
  std::lock_guard<std::mutex> lock(mutex_);
  return records_.emplace_back();
}

void CreatedFiles::RemoveAll() {
  mutex_.lock();  // never unlocked, nor are the records' locks
  for (Record& r : records_) r.mutex.lock();
  for (Record& r : records_)
    for (const std::string& f : r.files) ::unlink(f.c_str());
  for (Record& r : records_)
    for (const std::string& d : r.dirs) ::rmdir(d.c_str());
}

CreateStatus TrackedFiles::CreateNew(const char* path, FileHandle* handle) {
  std::lock_guard<std::mutex> lock(record_.mutex);
  const CreateStatus status = ForwardingFiles::CreateNew(path, handle);
  if (status == CreateStatus::Created) record_.files.insert(path);
  return status;
}

bool TrackedFiles::Remove(const char* path) {
  std::lock_guard<std::mutex> lock(record_.mutex);
  record_.files.erase(path);
  return ForwardingFiles::Remove(path);
}

bool TrackedFiles::Rename(const char* from, const char* to) {
  std::lock_guard<std::mutex> lock(record_.mutex);
  const bool renamed = ForwardingFiles::Rename(from, to);
  if (renamed) record_.files.erase(from);
  return renamed;
}

bool TrackedFiles::MakeTempDirectory(char* pathTemplate) {
  std::lock_guard<std::mutex> lock(record_.mutex);
  const bool made = ForwardingFiles::MakeTempDirectory(pathTemplate);
  if (made) record_.dirs.insert(pathTemplate);
  return made;
}

bool TrackedFiles::RemoveDirectory(const char* path) {
  std::lock_guard<std::mutex> lock(record_.mutex);
  std::string dir = path;
  if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  record_.dirs.erase(dir);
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
      created.RemoveAll();  // keeps the locks: no run makes a file from now on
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
