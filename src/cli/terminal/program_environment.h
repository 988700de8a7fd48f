#pragma once
// What the program settles about its process before it reads its command line, for as long as
// it runs: the arguments as UTF-8, output that the terminal shows as UTF-8, and writes into a
// pipe whose reader has gone failing instead of ending the program. One implementation per
// system (cli/linux/process.cpp, cli/win32/process.cpp).
#include <string>
#include <utility>
#include <vector>

namespace ombrix::cli {

class ProgramEnvironment {
 public:
  // `argc`/`argv` as main received them. On Linux they are taken as they are (UTF-8 under a
  // UTF-8 locale); on Windows they are read again from the wide command line, so that a path
  // with characters outside the ANSI code page arrives whole.
  ProgramEnvironment(int argc, char** argv);
  // Puts back what the constructor changed about the console.
  ~ProgramEnvironment();
  ProgramEnvironment(const ProgramEnvironment&) = delete;
  ProgramEnvironment& operator=(const ProgramEnvironment&) = delete;

  // The arguments in UTF-8, argv[0] first, valid as long as this object lives.
  int Argc() const { return static_cast<int>(m_arguments.size()); }
  char** Argv() { return m_pointers.data(); }

 private:
  void Keep(std::vector<std::string> arguments) {
    m_arguments = std::move(arguments);
    m_pointers.clear();
    for (std::string& argument : m_arguments) m_pointers.push_back(argument.data());
    m_pointers.push_back(nullptr);
  }
  std::vector<std::string> m_arguments;
  std::vector<char*> m_pointers;
  unsigned m_previousOutputCodePage = 0;
  unsigned long m_previousOutputMode = 0;
  bool m_outputModeChanged = false;
};

}  // namespace ombrix::cli
