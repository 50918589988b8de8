// The few calls a conversion makes to whoever runs it: the command line and
// the desktop program each implement them. The conversion knows no windows.
#pragma once

#include <cstdint>

namespace dz {

class Hooks {
 public:
  virtual ~Hooks() = default;

  // The system's default beep, sounded before every error message.
  virtual void Beep() {}

  // Shows a message (lines separated by '\n') in a short alert box with the
  // single button "&Cancel" and returns once the user has closed it.
  virtual void ShowMessage(const char* text) = 0;

  virtual void ShowWaitCursor() {}
  virtual void ShowArrowCursor() {}

  // Called by the group reader every 32 input lines of the drawing itself
  // (never inside a block): the place to redraw a line counter. It must not
  // run anything that could start another conversion.
  virtual void KeepCounterAlive(int32_t /*lineCount*/) {}

  // Asked every 32 input lines at every depth, after KeepCounterAlive where
  // that is called: true ends the run as an error does (nothing of it is
  // left behind), with the message "Conversion stopped". The same rule as
  // above: nothing it runs may start another conversion.
  virtual bool StopRequested() { return false; }
};

}  // namespace dz
