/*
 * Leaves the app's help as it is: SetProgramHelp does nothing here.
 */
#include "cli/commands/program_help.h"

namespace ombrix::cli {

void SetProgramHelp(CLI::App&, TextSet) {}

}  // namespace ombrix::cli
