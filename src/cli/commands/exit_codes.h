#pragma once
// What ombrix-update returns to the shell (the numbers: update/exit_codes.h), as --help tells it.
#include "cli/translation/translate.h"
#include "update/exit_codes.h"

namespace ombrix::cli {

// The table as --help and the README show it.
inline constexpr const char* kExitCodeHelp = N_(
    "Exit codes:\n"
    "  0  success\n"
    "  1  update failed (or the comparison could not be completed)\n"
    "  2  usage error, or an image that is refused (unreadable, too short, other product)\n"
    "  3  no controller in boot mode found\n"
    "  4  cancelled (the confirmation was declined, or no terminal to ask on and no --yes)\n"
    "  5  stopped by an unexpected error, or --json output that could not be written (the message says which)\n"
    "  6  --replay: the run left the recorded trace (the message shows where)\n");

}  // namespace ombrix::cli
