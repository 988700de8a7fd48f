// What Linux tells about where we run: whether stdout and stdin are terminals, how wide the
// terminal is, and the system's name for a trace.
#include <sys/ioctl.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "cli/terminal/terminal_facts.h"
#include "cli/trace/trace_header.h"

namespace ombrix::cli {

bool StdoutIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

bool StdinIsTerminal() { return isatty(STDIN_FILENO) == 1; }

std::optional<std::size_t> TerminalColumns() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return std::nullopt;
  return size.ws_col;
}

// The kernel, as uname tells it.
std::string SystemName() {
  utsname name{};
  if (uname(&name) != 0) return "Linux";
  return std::string(name.sysname) + " " + name.release + " " + name.version + " " + name.machine;
}

}  // namespace ombrix::cli
