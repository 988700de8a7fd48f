// The update's report as JSON.
#include "shared/report_json.h"

#include <cmath>

#include "shared/version_text.h"

namespace ombrix {

// Both branches are spelled out as nlohmann::json because the conditional operator needs one
// common type for a string and a null.
nlohmann::json VersionJson(const std::optional<std::uint32_t>& version) {
  return version ? nlohmann::json(FormatVersionValue(*version)) : nlohmann::json(nullptr);
}

std::optional<std::uint32_t> VersionAfter(const UpdateOutcome& report) {
  // For other outcomes a versionAfter that happens to be filled in is dropped here, so ReportJson
  // prints "toVersion" as null.
  if (report.kind != UpdateOutcomeKind::Success && report.kind != UpdateOutcomeKind::VersionMismatch)
    return std::nullopt;
  return report.versionAfter;
}

nlohmann::json ReportJson(const UpdateOutcome& report) {
  // Each inner brace pair starts with a string, which makes nlohmann build an object and not an
  // array. Rounding works on thousandths: 1.23456 seconds becomes 1234.56, then 1235, then 1.235.
  return {
      {"outcome", OutcomeWord(report.kind)},
      {"succeeded", report.Succeeded()},
      {"fromVersion", VersionJson(report.versionBefore)},
      {"toVersion", VersionJson(VersionAfter(report))},
      {"imageVersion", FormatVersionValue(report.imageVersion)},
      {"blocks", report.blocks},
      {"blocksRewritten", report.blocksRewritten},
      {"bytesRewritten", report.bytesRewritten},
      {"seconds", std::round(report.seconds * 1000.0) / 1000.0},
      {"location", report.location.empty() ? nlohmann::json(nullptr) : nlohmann::json(report.location)},
      {"phase", PhaseWord(report.phase)},
      {"address", report.address},
      {"notices", {{"noAnswer", report.notices.noAnswer}, {"commandsFailed", report.notices.commandsFailed}}},
  };
}

}  // namespace ombrix
