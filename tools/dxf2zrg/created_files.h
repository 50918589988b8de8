// What the runs in progress have made, so that a signal that ends the
// program takes it with it: the system's files with every file and
// directory a run makes noted until the run removes it or the target takes
// its name, and the thread that waits for the signals.
#pragma once

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/files/forwarding_files.h"

namespace dz {

class CreatedFiles {
 public:
  void Add(const std::string& path) { files_.insert(path); }
  void Drop(const std::string& path) { files_.erase(path); }
  void AddDir(const std::string& path) { dirs_.insert(path); }
  void DropDir(const std::string& path) { dirs_.erase(path); }

  // Removes the files, then the directories. Called with mutex() held, and
  // it stays held: no run makes another file before the program ends.
  void RemoveAll();

  std::mutex& mutex() { return mutex_; }

 private:
  std::mutex mutex_;
  std::set<std::string> files_;
  std::set<std::string> dirs_;
};

// The system's files, noting in CreatedFiles what a run makes.
class TrackedFiles final : public ForwardingFiles {
 public:
  explicit TrackedFiles(CreatedFiles& created) : created_(created) {}

  CreateStatus CreateNew(const char* path, FileHandle* handle) override;
  bool Remove(const char* path) override;
  // The target takes its name here: from then on it is no run's to remove.
  bool Rename(const char* from, const char* to) override;
  bool MakeTempDirectory(char* pathTemplate) override;
  bool RemoveDirectory(const char* path) override;

 private:
  CreatedFiles& created_;
};

// The signals that end the program as an interrupt does: SIGINT, SIGTERM,
// SIGHUP (the terminal went away) and SIGQUIT. A thread of its own takes
// them: it removes what the runs in progress have made, calls beforeExit
// with the signal, and ends the program by the same signal, so that the
// caller sees the conventional status. A signal that whoever started the
// program ignores stays ignored. Without a thread (none can be started) the
// signals keep their default action: a run ended so leaves its private
// directory, which the next run there removes.
void StartSignalWatch(CreatedFiles& created, std::function<void(int)> beforeExit = {});

}  // namespace dz
