#pragma once
// Runs a program of ours as a child process, as a user's shell would: arguments, a controlled
// locale, stdin from a pipe or a pseudo-terminal, stdout and stderr captured apart.
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ombrix::testing {

struct ChildResult {
  int exitCode = -1;  // -1 when it did not exit normally (killed at the bound, or a signal)
  std::string out;    // with a terminal: everything the terminal showed (echo included)
  std::string err;
};

struct ChildOptions {
  std::vector<std::string> args;  // args[0] is the program's path
  // Set in the child's environment on top of ours; LC_ALL, LC_MESSAGES, LANG and LANGUAGE are
  // removed first, so a test's locale is exactly what it sets here. XDG_CACHE_HOME is a folder
  // of the test program's own unless set here, and OMBRIX_KEEP_TRACE is unset unless set here:
  // no child keeps a trace in the cache of whoever runs the tests.
  std::map<std::string, std::string> env;
  std::string input;      // written to stdin, which is then closed (a pipe) or left open (a terminal)
  bool terminal = false;  // stdin and stdout on a pseudo-terminal
  unsigned short columns = 0;  // the pseudo-terminal's width; 0: none set (the system tells none)
  bool echo = false;           // the terminal echoes what is typed, as a shell leaves it
};

class ChildProcess {
 public:
  explicit ChildProcess(const ChildOptions& options);
  ~ChildProcess();  // kills the child if it still runs
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return m_pid > 0; }
  // What it has written to stdout so far.
  std::string OutSoFar() const;
  // And to stderr.
  std::string ErrSoFar() const;
  // True once it has ended (it is then reaped).
  bool Ended();
  // Sends it a signal (nothing once it has ended).
  void Signal(int signalNumber);
  // With a terminal: types `keys` on it, and its settings as the child has left them (also
  // once it has ended); nullopt without one.
  void Type(const std::string& keys);
  std::optional<termios> TerminalSettings() const;
  // Waits at most `bound` for it to end, kills it otherwise; then collects all it wrote.
  ChildResult Wait(std::chrono::milliseconds bound);

 private:
  void Collect();
  pid_t m_pid = -1;
  int m_outFd = -1;
  int m_errFd = -1;
  int m_inFd = -1;
  bool m_terminal = false;
  std::optional<int> m_status;
  mutable std::mutex m_mutex;
  std::string m_out;
  std::string m_err;
  std::thread m_reader;
};

// Runs to the end (bounded) and returns what happened.
ChildResult RunChild(const ChildOptions& options, std::chrono::milliseconds bound = std::chrono::seconds(60));

}  // namespace ombrix::testing
