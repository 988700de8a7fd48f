#pragma once
// While the controller's flash is being rewritten, a stray Ctrl-C must not end the process:
// an update broken off between erase and write leaves the controller without firmware. The
// first interrupt only prints a warning; a second one ends the program as usual.
// On Linux that is SIGINT or SIGTERM, and SIGHUP (the terminal or the ssh session went away)
// is ignored: the update goes on (cli/linux/interrupt_guard.cpp). On Windows it is Ctrl-C or
// Ctrl-Break; closing the console cannot be refused there (cli/win32/interrupt_guard.cpp).
#include "cli/translation/translate.h"

namespace ombrix::cli {

// What the first interrupt prints to stderr, in the user's language (looked up by the guard's
// constructor: a handler may not call into the catalog).
inline constexpr const char* kInterruptWarning =
    N_("\nThe controller is being updated: stopping now can leave it without working firmware.\n"
       "Press Ctrl-C again to stop anyway.\n");

class InterruptGuard {
 public:
  // Installs the handlers; the destructor puts the previous ones back.
  InterruptGuard();
  ~InterruptGuard();
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;
};

}  // namespace ombrix::cli
