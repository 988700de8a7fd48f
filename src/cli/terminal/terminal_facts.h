#pragma once
// What the system tells about the terminal we write to: whether stdout and stdin are
// terminals (the bar and the prompt depend on it) and how wide stdout's is (a line redrawn in
// place must fit on one row). One implementation per system (cli/linux/system_facts.cpp,
// cli/win32/system_facts.cpp). On Windows stdout counts as a terminal only when it is a
// console that takes virtual terminal sequences, which redrawing in place needs; any other
// console gets one line per step, as a pipe does.
#include <cstddef>
#include <optional>

namespace ombrix::cli {

bool StdoutIsTerminal();
bool StdinIsTerminal();
// The columns of the terminal on stdout; nullopt when stdout is no terminal or the system
// does not tell.
std::optional<std::size_t> TerminalColumns();

}  // namespace ombrix::cli
