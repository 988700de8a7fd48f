// --help on Linux: the command line library's own summary, left as it is.
#include "cli/commands/program_help.h"

namespace ombrix::cli {

void SetProgramHelp(CLI::App&, TextSet) {}

}  // namespace ombrix::cli
