#pragma once
// The update's report as JSON: the one set of keys ombrix-update's summary, the page's result
// and the trace's outcome line print it with.
#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

#include "update/update_outcome.h"

namespace ombrix {

// A version value as "2.31" ("2.31 beta 3"), or null when it is not known.
nlohmann::json VersionJson(const std::optional<std::uint32_t>& version);

// The version the controller came back with: Success and VersionMismatch only.
std::optional<std::uint32_t> VersionAfter(const UpdateOutcome& report);

// {"outcome": word, "succeeded", "fromVersion", "toVersion" (null unless it came back),
//  "imageVersion", "blocks", "blocksRewritten", "bytesRewritten", "seconds" (to the
//  millisecond), "location" (null when the backend does not say), "phase" (PhaseWord),
//  "address", "notices": {"noAnswer", "commandsFailed"}}.
nlohmann::json ReportJson(const UpdateOutcome& report);

}  // namespace ombrix
