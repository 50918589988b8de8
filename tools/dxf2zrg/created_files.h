// What the runs in progress have made, so that a signal that ends the
// program takes it with it: the system's files with every file and
// directory a run makes noted until the run removes it or the target takes
// its name, and the thread that waits for the signals.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/files/forwarding_files.h"

namespace dz {

// Each conversion context notes what it makes in a record of its own, under
// a lock of its own, so that contexts converting side by side never wait
// for each other; only the signal thread takes them all.
class CreatedFiles {
 public:
  struct Record {
    std::mutex mutex;
    std::set<std::string> files;
    std::set<std::string> dirs;
  };

  // A record for one more context, kept to the end of the program (the
  // signal thread may use it at any time).
  Record& NewRecord();

  // Takes every lock and keeps it: no run makes or removes another file
  // before the program ends. Then removes the files of every record, then
  // the directories.
  void RemoveAll();

 private:
  std::mutex mutex_;  // guards records_
  std::deque<Record> records_;
};

// The system's files, noting in a record of CreatedFiles what a run makes.
class TrackedFiles final : public ForwardingFiles {
 public:
  explicit TrackedFiles(CreatedFiles& created, FileService& inner = SystemFiles())
      : ForwardingFiles(inner), record_(created.NewRecord()) {}

  CreateStatus CreateNew(const char* path, FileHandle* handle) override;
  bool Remove(const char* path) override;
  // The target takes its name here: from then on it is no run's to remove.
  bool Rename(const char* from, const char* to) override;
  bool MakeTempDirectory(char* pathTemplate) override;
  bool RemoveDirectory(const char* path) override;

 private:
  CreatedFiles::Record& record_;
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
