// The process on Linux: the arguments kept, and SIGPIPE and SIGXFSZ ignored so that a closed pipe
// or a file-size limit fails a write instead of ending the program.
#include "cli/terminal/program_environment.h"

#include <csignal>

namespace ombrix::cli {

ProgramEnvironment::ProgramEnvironment(int argc, char** argv) {
  Keep(std::vector<std::string>(argv, argv + argc));
  // Output into a pipe whose reader has gone (| head) must not end the program, least of all
  // in the middle of an update: the write fails and we go on.
  std::signal(SIGPIPE, SIG_IGN);
  // Nor a file-size limit (ulimit -f): a write beyond it fails as on a full disk, and the log
  // and the trace say so, instead of the program ending with the controller half written.
  std::signal(SIGXFSZ, SIG_IGN);
}

ProgramEnvironment::~ProgramEnvironment() = default;

}  // namespace ombrix::cli
