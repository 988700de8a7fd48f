// Ctrl-C during an update on Linux: SIGINT and SIGTERM counted and warned of, SIGHUP ignored.
#include "cli/terminal/interrupt_guard.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "cli/translation/translate.h"

namespace ombrix::cli {
namespace {

volatile std::sig_atomic_t g_interrupts = 0;
volatile std::sig_atomic_t g_counting = 0;
volatile std::sig_atomic_t g_lastSignal = SIGINT;
struct sigaction g_previousInt;
struct sigaction g_previousTerm;
struct sigaction g_previousHangUp;

// The warning in the user's language, looked up before the handler can need it: a handler may
// not call into gettext.
const char* g_warning = kInterruptWarning;
std::size_t g_warningLength = 0;

// Async-signal-safe only: a counter, write(), and re-raising with the default action.
void OnInterrupt(int signalNumber) {
  g_lastSignal = signalNumber;
  if (g_counting != 0) {
    g_interrupts = g_interrupts + 1;
    return;
  }
  if (g_interrupts == 0) {
    g_interrupts = 1;
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, g_warning, g_warningLength);
    return;
  }
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

}  // namespace

InterruptGuard::InterruptGuard(InterruptMode mode) {
  g_interrupts = 0;
  g_counting = mode == InterruptMode::Count ? 1 : 0;
  g_warning = _(kInterruptWarning);
  g_warningLength = std::strlen(g_warning);
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, &g_previousInt);
  sigaction(SIGTERM, &action, &g_previousTerm);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGHUP, &ignore, &g_previousHangUp);
}

InterruptGuard::~InterruptGuard() {
  sigaction(SIGINT, &g_previousInt, nullptr);
  sigaction(SIGTERM, &g_previousTerm, nullptr);
  sigaction(SIGHUP, &g_previousHangUp, nullptr);
}

int InterruptGuard::Interrupts() { return g_interrupts; }

void InterruptGuard::EndAsInterrupted() {
  const int signalNumber = g_lastSignal;
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
  _exit(128 + signalNumber);  // not reached: the default action of both ends the process
}

}  // namespace ombrix::cli
