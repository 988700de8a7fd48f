#pragma once
// How one controller's update ended, as the summary reports it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ombrix::cli {

struct UpdateOutcome {
  bool succeeded = false;
  std::string word;  // stable, lowercase: what scripts match on
  std::string text;  // the result text as the dialog shows it
  std::optional<std::uint32_t> cameBackWith;  // the version value it came back with, if it did
};

// The outcome of a worker that ended, from the boxes it showed (the last is its result).
UpdateOutcome OutcomeOfWorker(const std::vector<std::string>& shown, std::uint32_t imageVersion);
// The outcome of a worker that could not be started.
UpdateOutcome WorkerNotStarted();

}  // namespace ombrix::cli
