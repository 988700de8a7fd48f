// The process on Linux: its arguments, the signals that must not end it (SIGPIPE, SIGXFSZ),
// and Ctrl-C during an update (SIGINT and SIGTERM counted and warned of; SIGHUP ignored during
// an update and counted by a station).
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "cli/terminal/interrupt_guard.h"
#include "cli/terminal/last_words.h"
#include "cli/terminal/program_environment.h"
#include "cli/translation/translate.h"
#include "update/exit_codes.h"

namespace ombrix::cli {

// The arguments kept, and SIGPIPE and SIGXFSZ ignored so that a closed pipe or a file-size
// limit fails a write instead of ending the program.

ProgramEnvironment::ProgramEnvironment(int argc, char** argv) {
  Keep(std::vector<std::string>(argv, argv + argc));
  // Output into a pipe whose reader has gone (| head) must not end the program, least of all
  // in the middle of an update: the write fails and we go on.
  std::signal(SIGPIPE, SIG_IGN);
  // Nor a file-size limit (ulimit -f): a write beyond it fails as on a full disk, and the log
  // and the trace say so, instead of the program ending with the controller half written.
  std::signal(SIGXFSZ, SIG_IGN);
}

ProgramEnvironment::~ProgramEnvironment() = default;

// Ctrl-C during an update.

namespace {

volatile std::sig_atomic_t g_interrupts = 0;
volatile std::sig_atomic_t g_counting = 0;
struct sigaction g_previousInt;
struct sigaction g_previousTerm;
struct sigaction g_previousHangUp;

// The texts in the user's language, looked up before the handler can need them: a handler
// may not call into gettext.
const char* g_warning = kInterruptWarning;
std::size_t g_warningLength = 0;
const char* g_stopped = kStoppedMidUpdate;
std::size_t g_stoppedLength = 0;

// Async-signal-safe only: a counter, write() and _exit().
void OnInterrupt(int) {
  if (g_counting != 0) {
    g_interrupts = g_interrupts + 1;
    return;
  }
  if (g_interrupts == 0) {
    g_interrupts = 1;
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, g_warning, g_warningLength);
    return;
  }
  RestoreTypedKeys();
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, g_stopped, g_stoppedLength);
  const char* line = LineAtInterrupt();
  [[maybe_unused]] const ssize_t more = write(STDERR_FILENO, line, std::strlen(line));
  _exit(kExitUpdateFailed);
}

void Install(int signalNumber, void (*handler)(int), struct sigaction& previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signalNumber, &action, &previous);
}

}  // namespace

InterruptGuard::InterruptGuard(InterruptMode mode) {
  g_interrupts = 0;
  g_counting = mode == InterruptMode::Count ? 1 : 0;
  g_warning = _(kInterruptWarning);
  g_warningLength = std::strlen(g_warning);
  g_stopped = _(kStoppedMidUpdate);
  g_stoppedLength = std::strlen(g_stopped);
  Install(SIGINT, OnInterrupt, g_previousInt);
  Install(SIGTERM, OnInterrupt, g_previousTerm);
  // A station whose console is closed stops as with SIGTERM; a single update goes on.
  Install(SIGHUP, mode == InterruptMode::Count ? OnInterrupt : SIG_IGN, g_previousHangUp);
}

InterruptGuard::~InterruptGuard() {
  sigaction(SIGINT, &g_previousInt, nullptr);
  sigaction(SIGTERM, &g_previousTerm, nullptr);
  sigaction(SIGHUP, &g_previousHangUp, nullptr);
}

int InterruptGuard::Interrupts() { return g_interrupts; }

void InterruptGuard::EndNow(int exitCode) {
  SayLastWords(exitCode);
  RestoreTypedKeys();
  _exit(exitCode);
}

}  // namespace ombrix::cli
