// The process on Windows: its arguments from the wide command line, the console in UTF-8 with
// terminal sequences, and Ctrl-C during an update (a console handler that counts and warns).
#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <cstring>

#include "cli/terminal/interrupt_guard.h"
#include "cli/terminal/last_words.h"
#include "cli/terminal/program_environment.h"
#include "platform/win32/utf8.h"
#include "update/exit_codes.h"

namespace ombrix::cli {

// The arguments as UTF-8, the console in UTF-8 with terminal sequences.

namespace {

// The arguments from the wide command line, split by the system's own rules; empty when it
// cannot be had.
std::vector<std::string> WideArguments() {
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return {};
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(Utf8FromWide(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

}  // namespace

ProgramEnvironment::ProgramEnvironment(int argc, char** argv) {
  std::vector<std::string> arguments = WideArguments();
  if (arguments.empty()) arguments.assign(argv, argv + argc);
  Keep(std::move(arguments));

  // Our texts are UTF-8 (the Chinese ones too): the console shows them as such only in its
  // UTF-8 code page. Output into a pipe or a file is not touched by this; it gets the bytes.
  m_previousOutputCodePage = ::GetConsoleOutputCP();
  if (m_previousOutputCodePage != 0) ::SetConsoleOutputCP(CP_UTF8);

  // The progress lines are redrawn in place with virtual terminal sequences. A console that
  // will not take them (before Windows 10) gets one line per step instead (system_facts.cpp
  // asks the mode again).
  const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (::GetConsoleMode(out, &mode) && (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0 &&
      ::SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
    m_previousOutputMode = mode;
    m_outputModeChanged = true;
  }
}

ProgramEnvironment::~ProgramEnvironment() {
  if (m_outputModeChanged) ::SetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), m_previousOutputMode);
  if (m_previousOutputCodePage != 0) ::SetConsoleOutputCP(m_previousOutputCodePage);
}

// Ctrl-C during an update.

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
