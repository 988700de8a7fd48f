#include "cli/terminal/interrupt_guard.h"

#include <windows.h>

#include <atomic>

namespace ombrix::cli {
namespace {

std::atomic<int> g_interrupts{0};

// The system calls this on a thread of its own. Ctrl-C and Ctrl-Break: the first is only
// warned about, the second goes on to the default handler, which ends the process. Closing
// the console window, logging off and shutting down cannot be refused (the system ends the
// process soon after in any case), so those go on at once.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  if (g_interrupts.exchange(1) != 0) return FALSE;
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), kInterruptWarning, sizeof kInterruptWarning - 1, &written, nullptr);
  return TRUE;
}

}  // namespace

InterruptGuard::InterruptGuard() {
  g_interrupts = 0;
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

InterruptGuard::~InterruptGuard() { ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE); }

}  // namespace ombrix::cli
