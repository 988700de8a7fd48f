#pragma once
// How a run ends as a number: what ombrix-update returns to the shell, and what a trace's
// outcome records (ombrix-update's and the page's alike). Scripts rely on these numbers: never
// renumber them.
#include "update/update_outcome.h"

namespace ombrix {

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

// The code as a word for a trace's outcome ("success", "failed", ...).
const char* ExitCodeWord(int code);

}  // namespace ombrix
