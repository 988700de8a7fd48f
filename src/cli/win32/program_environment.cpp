// The process on Windows: arguments as UTF-8, the console in UTF-8 with terminal sequences.
#include "cli/terminal/program_environment.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/win32/utf8.h"

namespace ombrix::cli {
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

}  // namespace ombrix::cli
