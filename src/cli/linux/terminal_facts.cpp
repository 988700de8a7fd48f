// Whether stdout and stdin are terminals on Linux, and how wide the terminal is.
#include "cli/terminal/terminal_facts.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace ombrix::cli {

bool StdoutIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

bool StdinIsTerminal() { return isatty(STDIN_FILENO) == 1; }

std::optional<std::size_t> TerminalColumns() {
  winsize size{};
  // A width of 0 counts as unknown, like a failed call.
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return std::nullopt;
  return size.ws_col;
}

}  // namespace ombrix::cli
