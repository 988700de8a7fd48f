// The process on Linux: the arguments kept, and SIGPIPE ignored so a closed pipe fails a write.
#include "cli/terminal/program_environment.h"

#include <csignal>

namespace ombrix::cli {

ProgramEnvironment::ProgramEnvironment(int argc, char** argv) {
  Keep(std::vector<std::string>(argv, argv + argc));
  // Output into a pipe whose reader has gone (| head) must not end the program, least of all
  // in the middle of an update: the write fails and we go on.
  std::signal(SIGPIPE, SIG_IGN);
}

ProgramEnvironment::~ProgramEnvironment() = default;

}  // namespace ombrix::cli
