// The exit code for each outcome of an update or of a pre-flight check, and its word.
#include "update/exit_codes.h"

namespace ombrix {

int ExitCodeFor(const UpdateOutcome& outcome) {
  return outcome.kind == UpdateOutcomeKind::Success ? kExitSuccess : kExitUpdateFailed;
}

int ExitCodeFor(const PreflightOutcome& outcome) {
  // There is no default, so every kind is listed by hand; those that break share the final return.
  switch (outcome.kind) {
    case PreflightOutcomeKind::NoController:
      return kExitNoController;
    case PreflightOutcomeKind::FileNotOpened:
    case PreflightOutcomeKind::FileUnreadable:
    case PreflightOutcomeKind::ImageRefused:
    case PreflightOutcomeKind::OtherProduct:
      // A file that cannot be used and an image for another product count as bad input, hence the
      // same code as wrong arguments.
      return kExitUsage;
    case PreflightOutcomeKind::Cancelled:
    case PreflightOutcomeKind::NothingChosen:
      return kExitCancelled;
    // Passed and Started end up as 1 too, so the result means something only for a check that
    // stopped.
    case PreflightOutcomeKind::Started:  // the update's own outcome decides
    case PreflightOutcomeKind::Passed:
    case PreflightOutcomeKind::WorkerNotStarted:
    case PreflightOutcomeKind::UpdateRunning:
      break;
  }
  return kExitUpdateFailed;
}

// The words are string literals: they live as long as the program and the caller must not free
// them. A number outside the enum gives "unknown", never null.
const char* ExitCodeWord(int code) {
  switch (code) {
    case kExitSuccess: return "success";
    case kExitUpdateFailed: return "failed";
    case kExitUsage: return "usage";
    case kExitNoController: return "no-controller";
    case kExitCancelled: return "cancelled";
    case kExitUnexpected: return "unexpected";
    case kExitReplayDiverged: return "replay-diverged";
    default: return "unknown";
  }
}

}  // namespace ombrix
