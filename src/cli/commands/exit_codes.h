#pragma once
// What ombrix-update returns to the shell. Scripts rely on these numbers: never renumber them.
#include "cli/translation/translate.h"
#include "update/update_outcome.h"

namespace ombrix::cli {

enum ExitCode : int {
  kExitSuccess = 0,       // done: updated, listed, compared
  kExitUpdateFailed = 1,  // the update (or the comparison) was tried and did not succeed
  kExitUsage = 2,         // bad arguments, or an image that cannot be used for this controller
  kExitNoController = 3,  // no controller in boot mode was found
  kExitCancelled = 4,     // the confirmation was declined (or could not be asked)
  kExitUnexpected = 5,    // an error the command did not expect stopped it (a fault of ours)
  kExitReplayDiverged = 6,  // --replay: the run asked something the trace did not record
};

// The code for how an update ended: 0 for success, else 1.
int ExitCodeFor(const UpdateOutcome& outcome);
// The code for a pre-flight check that stopped (Started has no code of its own: the update's
// outcome decides; a worker that could not start is an update that failed).
int ExitCodeFor(const PreflightOutcome& outcome);

// The table as --help and the README show it.
inline constexpr const char* kExitCodeHelp = N_(
    "Exit codes:\n"
    "  0  success\n"
    "  1  update failed (or the comparison could not be completed)\n"
    "  2  usage error, or an image that is refused (unreadable, too short, other product)\n"
    "  3  no controller in boot mode found\n"
    "  4  cancelled (the confirmation was declined, or no terminal to ask on and no --yes)\n"
    "  5  stopped by an unexpected error (the message says which)\n"
    "  6  --replay: the run left the recorded trace (the message shows where)\n");

}  // namespace ombrix::cli
