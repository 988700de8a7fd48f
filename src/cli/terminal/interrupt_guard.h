#pragma once
// While the controller's flash is being rewritten, a stray Ctrl-C must not end the process:
// an update broken off between erase and write leaves the controller without firmware. The
// first interrupt only prints a warning; a second one ends the program with exit code 1 (the
// update did not succeed; kStoppedMidUpdate is printed first).
// A station (flash --watch) counts the interrupts instead (InterruptMode::Count): the first
// stops it from starting more, the second makes it write a record for each controller left
// mid-update and end (EndNow).
// On Linux that is SIGINT or SIGTERM; SIGHUP (the terminal or the ssh session went away) is
// ignored during a single update, which goes on, and stops a station as SIGTERM does
// (cli/linux/process.cpp). On Windows it is Ctrl-C or Ctrl-Break; closing the console
// cannot be refused there (cli/win32/process.cpp).
// While the guard stands an update runs: keys typed are not echoed (typed_keys.h), and the
// terminal is put back however the program ends, the second interrupt and EndNow included.
#include "cli/terminal/typed_keys.h"
#include "cli/translation/translate.h"

namespace ombrix::cli {

// What the first interrupt prints to stderr, in the user's language (looked up by the guard's
// constructor: a handler may not call into the catalog).
inline constexpr const char* kInterruptWarning =
    N_("\nThe controller is being updated: stopping now can leave it without working firmware.\n"
       "Press Ctrl-C again to stop anyway.\n");

// What the second interrupt prints before it ends a single update, looked up the same way.
inline constexpr const char* kStoppedMidUpdate =
    N_("\nStopped with the update unfinished (exit code 1). If blocks were being erased or written, the controller's "
       "firmware is incomplete and it stays in boot mode, safe to update again: keep it plugged in and run the same "
       "update again, which rewrites only the blocks that differ.\n");

// What an interrupt does while the guard stands.
enum class InterruptMode {
  WarnThenEnd,  // the first prints kInterruptWarning, the second kStoppedMidUpdate, and ends with 1
  Count,        // each is only counted; the program reads Interrupts() and decides
};

class InterruptGuard {
 public:
  // Installs the handlers; the destructor puts the previous ones back.
  explicit InterruptGuard(InterruptMode mode = InterruptMode::WarnThenEnd);
  ~InterruptGuard();
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;

  // The interrupts since the guard was installed (safe from any thread).
  static int Interrupts();
  // Ends the program at once with `exitCode`, whatever its threads are doing: for a station
  // stopped by its second interrupt, once it has written its records. What is registered as
  // last words (last_words.h: the trace's outcome) is written first.
  [[noreturn]] static void EndNow(int exitCode);

 private:
  TypedKeysHidden m_keys;  // before the handlers, and put back after them
};

}  // namespace ombrix::cli
