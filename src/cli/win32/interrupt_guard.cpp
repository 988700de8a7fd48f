// Ctrl-C during an update on Windows: a console handler that counts and warns.
#include "cli/terminal/interrupt_guard.h"

#include <windows.h>

#include <atomic>
#include <cstring>

#include "cli/terminal/last_words.h"
#include "update/exit_codes.h"

namespace ombrix::cli {
namespace {

std::atomic<int> g_interrupts{0};
std::atomic<bool> g_counting{false};
// The warning in the user's language, looked up before the handler can need it.
const char* g_warning = kInterruptWarning;
const char* g_stopped = kStoppedMidUpdate;

// The system calls this on a thread of its own. Ctrl-C and Ctrl-Break: the first is only
// warned about, the second ends the process with exit code 1. Closing
// the console window, logging off and shutting down cannot be refused (the system ends the
// process soon after in any case), so those go on at once.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  if (g_counting) {
    ++g_interrupts;
    return TRUE;
  }
  DWORD written = 0;
  if (g_interrupts.exchange(1) != 0) {
    RestoreTypedKeys();
    ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), g_stopped, static_cast<DWORD>(std::strlen(g_stopped)), &written,
                nullptr);
    const char* line = LineAtInterrupt();
    ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), line, static_cast<DWORD>(std::strlen(line)), &written, nullptr);
    ::ExitProcess(kExitUpdateFailed);
  }
  ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), g_warning, static_cast<DWORD>(std::strlen(g_warning)), &written,
              nullptr);
  return TRUE;
}

}  // namespace

InterruptGuard::InterruptGuard(InterruptMode mode) {
  g_interrupts = 0;
  g_counting = mode == InterruptMode::Count;
  g_warning = _(kInterruptWarning);
  g_stopped = _(kStoppedMidUpdate);
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

InterruptGuard::~InterruptGuard() { ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE); }

int InterruptGuard::Interrupts() { return g_interrupts; }

void InterruptGuard::EndNow(int exitCode) {
  SayLastWords(exitCode);
  RestoreTypedKeys();
  ::ExitProcess(static_cast<UINT>(exitCode));
}

}  // namespace ombrix::cli
