// Whether stdout and stdin are terminals on Windows, and the width of the console window.
#include "cli/terminal/terminal_facts.h"

#include <windows.h>

namespace ombrix::cli {
namespace {

bool ConsoleMode(DWORD handleKind, DWORD& mode) { return ::GetConsoleMode(::GetStdHandle(handleKind), &mode) != 0; }

}  // namespace

// A console counts as a terminal for the progress display only when it takes virtual terminal
// sequences (ProgramEnvironment turned them on where it could): the lines are redrawn in place
// with them. Any other console gets one line per step, as a pipe does.
bool StdoutIsTerminal() {
  DWORD mode = 0;
  return ConsoleMode(STD_OUTPUT_HANDLE, mode) && (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

bool StdinIsTerminal() {
  DWORD mode = 0;
  return ConsoleMode(STD_INPUT_HANDLE, mode);
}

std::optional<std::size_t> TerminalColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(::GetStdHandle(STD_OUTPUT_HANDLE), &info)) return std::nullopt;
  // The visible window, not the buffer (which may be far wider and scroll sideways).
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  if (columns <= 0) return std::nullopt;
  return static_cast<std::size_t>(columns);
}

}  // namespace ombrix::cli
