#pragma once
// What flash and check report per controller when several are handled at once, or with --json:
// one summary line each on the terminal, or one JSON object each in an array.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "ports/text_source.h"
#include "texts/localized_texts.h"
#include "update/update_outcome.h"

namespace ombrix::cli {

// One controller as the summary line, the JSON and the station's records tell it: where it
// is, and how it ended, as the two values of the core that say it: the update's report when
// it ran, else the check's outcome that stopped it. Nothing of them is copied out.
struct ControllerSummary {
  std::string location{};  // empty when the backend knows none
  std::string path{};
  PreflightOutcome checked{};            // the check (WorkerNotStarted: no thread could be had)
  std::optional<UpdateOutcome> report{};  // the update's report, when it ran
  std::string text{};  // the text the dialog shows for this end, exactly (the check's in the run's language)

  bool Succeeded() const { return report && report->Succeeded(); }
  // The version value before and after the update; nullopt when not known.
  std::optional<std::uint32_t> FromVersion() const;
  std::optional<std::uint32_t> ToVersion() const;
  std::uint32_t ImageVersion() const { return report ? report->imageVersion : checked.header.VersionValue(); }
  std::uint32_t BlocksRewritten() const { return report ? report->blocksRewritten : 0; }
  double Seconds() const { return report ? report->seconds : 0; }
  // The stable lowercase word of how it ended (OutcomeWord of the report, or of the check).
  const char* Word() const;
};

// The summary of the controller at `location`, `path`: `report` when its update ran, else
// `checked`, whose text comes through `texts`.
ControllerSummary SummaryOf(std::string location, std::string path, const PreflightOutcome& checked,
                            const std::optional<UpdateOutcome>& report, TextSource& texts);

// "sim-2  success  2.30 -> 2.31  3 blocks rewritten  4.1 s  update success": the text on one
// line, without the blanks and line feeds around it; "?" for a version that is not known. In
// Chinese the outcome's meaning stands in place of its JSON word ("sim-2  升级成功  ...").
std::string FormatSummaryLine(const ControllerSummary& summary, TextSet set = TextSet::English);

// What the controller's end means and what to do next, in `set` (the core's plain words, as a
// single flash prints them), under a line that names it ("sim-2:"); empty for a success.
std::string SummaryWords(const ControllerSummary& summary, TextSet set);

// {"location", "path", "outcome", "text", "fromVersion", "toVersion", "imageVersion",
//  "blocksRewritten", "seconds", "succeeded"}: versions as "2.31" ("2.31 beta 3"), or null.
// When the update ran, every key of its report (ReportJson) besides.
nlohmann::json SummaryToJson(const ControllerSummary& summary);
nlohmann::json SummariesToJson(const std::vector<ControllerSummary>& summaries);

}  // namespace ombrix::cli
