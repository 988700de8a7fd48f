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

struct ControllerSummary {
  std::string location{};  // empty when the backend knows none
  std::string path{};
  bool succeeded = false;
  std::string outcome{};  // the outcome's stable lowercase word
  std::string text{};     // the result text exactly as the dialog shows it
  std::string chineseMeaning{};  // what outcome and text mean, for a Chinese run's human line
  std::optional<std::uint32_t> fromVersion{};  // version value before; nullopt: not read
  std::optional<std::uint32_t> toVersion{};    // version value it came back with; nullopt: did not
  std::uint32_t imageVersion = 0;            // the image's version value
  std::uint32_t blocksRewritten = 0;
  double seconds = 0;
};

// The summary of the controller at `path` whose update ran and reported `report` (its
// location, versions, blocks and seconds with it).
ControllerSummary SummaryOfUpdate(std::string path, const UpdateOutcome& report);
// The summary of a controller that was not updated: `preflight` says why (its check stopped
// it, or WorkerNotStarted: no worker could be had).
ControllerSummary SummaryOfPreflight(std::string location, std::string path, const PreflightOutcome& preflight,
                                     TextSource& texts);

// "sim-2  success  2.30 -> 2.31  3 blocks rewritten  4.1 s  update success": the text on one
// line, without the blanks and line feeds around it; "?" for a version that is not known. In
// Chinese the outcome's meaning stands in place of its JSON word ("sim-2  升级成功  ...").
std::string FormatSummaryLine(const ControllerSummary& summary, TextSet set = TextSet::English);

// {"location", "path", "outcome", "text", "fromVersion", "toVersion", "imageVersion",
//  "blocksRewritten", "seconds", "succeeded"}: versions as "2.31" ("2.31 beta 3"), or null.
nlohmann::json SummaryToJson(const ControllerSummary& summary);
nlohmann::json SummariesToJson(const std::vector<ControllerSummary>& summaries);

}  // namespace ombrix::cli
