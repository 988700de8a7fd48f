#pragma once
// While the controller's flash is being rewritten, a stray Ctrl-C must not end the process:
// an update broken off between erase and write leaves the controller without firmware. The
// first SIGINT or SIGTERM only prints a warning; a second one ends the program as usual.
// SIGHUP (the terminal or the ssh session went away) is ignored: the update goes on.
namespace ombrix::cli {

class InterruptGuard {
 public:
  // Installs the handlers; the destructor puts the previous ones back.
  InterruptGuard();
  ~InterruptGuard();
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;
};

}  // namespace ombrix::cli
