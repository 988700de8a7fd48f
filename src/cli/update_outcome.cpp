/*
 * Derives the outcome of an update from the last text its worker showed: known results are
 * compared exactly, then a version mismatch is parsed, and whatever is left counts as failed.
 */
#include "cli/update_outcome.h"

#include <cstdio>

#include "update/update_worker.h"

namespace ombrix::cli {

UpdateOutcome OutcomeOfWorker(const std::vector<std::string>& shown, std::uint32_t imageVersion) {
  UpdateOutcome outcome;
  outcome.text = shown.empty() ? std::string() : shown.back();
  if (outcome.text == kUpdateSuccessText) {
    outcome.succeeded = true;
    outcome.word = "success";
    outcome.cameBackWith = imageVersion;
  } else if (outcome.text == kInitializationErrorText) {
    outcome.word = "initialization-refused";
  } else if (outcome.text == kFirmwareFileErrorText) {
    outcome.word = "image-unreadable";
  } else if (unsigned device = 0, image = 0;
             std::sscanf(outcome.text.c_str(), " update error :%x -- %x", &device, &image) == 2) {
    // Both numbers must be read, as hexadecimal: " update error :10 -- 12" gives 16, the first of
    // the two, as the device's value.
    outcome.word = "version-mismatch";
    outcome.cameBackWith = device;
  } else {
    outcome.word = "failed";
  }
  return outcome;
}

UpdateOutcome WorkerNotStarted() {
  return UpdateOutcome{.succeeded = false, .word = "not-started", .text = kUpdateErrorText, .cameBackWith = {}};
}

}  // namespace ombrix::cli
