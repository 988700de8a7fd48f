// The fixed words for outcomes, refusals and phases, as scripts read them in JSON.
#include "update/update_outcome.h"

namespace ombrix {

const char* OutcomeWord(UpdateOutcomeKind kind) {
  switch (kind) {
    case UpdateOutcomeKind::Success: return "success";
    case UpdateOutcomeKind::InitializationRefused: return "initialization-refused";
    case UpdateOutcomeKind::BlockFailed: return "block-failed";
    case UpdateOutcomeKind::VerifyMismatch: return "verify-mismatch";
    case UpdateOutcomeKind::ImageUnreadable: return "image-unreadable";
    case UpdateOutcomeKind::NotBack: return "not-back";
    case UpdateOutcomeKind::VersionMismatch: return "version-mismatch";
    case UpdateOutcomeKind::NoController: return "no-controller";
    case UpdateOutcomeKind::EndRefused: return "end-refused";
    case UpdateOutcomeKind::SeveralControllers: return "several-controllers";
  }
  // The switch has no default label, so a compiler that checks enum switches can report an
  // enumerator that has no word yet.
  return "unknown";
}

// The argument's enum type selects this overload. NoController gives "no-controller" in both, so
// that word alone does not tell which stage ended.
const char* OutcomeWord(PreflightOutcomeKind kind) {
  switch (kind) {
    case PreflightOutcomeKind::Started: return "started";
    case PreflightOutcomeKind::WorkerNotStarted: return "worker-not-started";
    case PreflightOutcomeKind::NoController: return "no-controller";
    case PreflightOutcomeKind::FileNotOpened: return "file-not-opened";
    case PreflightOutcomeKind::FileUnreadable: return "file-unreadable";
    case PreflightOutcomeKind::ImageRefused: return "image-refused";
    case PreflightOutcomeKind::OtherProduct: return "other-product";
    case PreflightOutcomeKind::Cancelled: return "cancelled";
    case PreflightOutcomeKind::NothingChosen: return "nothing-chosen";
    case PreflightOutcomeKind::UpdateRunning: return "update-running";
    case PreflightOutcomeKind::Passed: return "passed";
  }
  return "unknown";
}

PreflightOutcomeKind PreflightKindFor(ImageProblem problem) {
  switch (problem) {
    case ImageProblem::None: return PreflightOutcomeKind::Passed;
    case ImageProblem::NotOpened: return PreflightOutcomeKind::FileNotOpened;
    case ImageProblem::Unreadable: return PreflightOutcomeKind::FileUnreadable;
    case ImageProblem::OtherProduct: return PreflightOutcomeKind::OtherProduct;
    case ImageProblem::TooShort:
    case ImageProblem::Incomplete:
    case ImageProblem::TooLarge:
    case ImageProblem::OtherSize:
    case ImageProblem::OtherDigest:
    case ImageProblem::OtherVersion: return PreflightOutcomeKind::ImageRefused;
  }
  return PreflightOutcomeKind::ImageRefused;
}

const char* PhaseWord(UpdatePhase phase) {
  switch (phase) {
    case UpdatePhase::Beginning: return "beginning";
    case UpdatePhase::Comparing: return "comparing";
    case UpdatePhase::Erasing: return "erasing";
    case UpdatePhase::Writing: return "writing";
    case UpdatePhase::Verifying: return "verifying";
    case UpdatePhase::Ending: return "ending";
    case UpdatePhase::Restarting: return "restarting";
    case UpdatePhase::WaitingForController: return "waiting";
    case UpdatePhase::CheckingVersion: return "checking-version";
    case UpdatePhase::Done: return "done";
  }
  return "unknown";
}

}  // namespace ombrix
