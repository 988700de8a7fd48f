// One controller's summary of flash or check, as a line of text or as a JSON object.
#include "cli/commands/flash_summary.h"

#include <cmath>
#include <cstdio>

#include "shared/version_text.h"
#include "update/outcome_meanings.h"
#include "update/outcome_texts.h"
#include "cli/translation/translate.h"

namespace ombrix::cli {
namespace {

// The text on one line: blanks and line feeds at its ends taken off, each run of them inside
// (the refusal has three lines) made one blank.
std::string OneLine(const std::string& text) {
  std::string line;
  bool blank = false;
  for (const char c : text) {
    if (c == ' ' || c == '\n') {
      blank = !line.empty();
      continue;
    }
    if (blank) line += ' ';
    blank = false;
    line += c;
  }
  return line;
}

std::string VersionOrUnknown(const std::optional<std::uint32_t>& version) {
  return version ? FormatVersionValue(*version) : std::string("?");
}

nlohmann::json VersionOrNull(const std::optional<std::uint32_t>& version) {
  return version ? nlohmann::json(FormatVersionValue(*version)) : nlohmann::json(nullptr);
}

}  // namespace

ControllerSummary SummaryOfUpdate(std::string path, const UpdateOutcome& outcome) {
  ControllerSummary summary;
  summary.location = outcome.location;
  summary.path = std::move(path);
  summary.imageVersion = outcome.imageVersion;
  summary.succeeded = outcome.Succeeded();
  summary.outcome = OutcomeWord(outcome.kind);
  summary.text = UpdateOutcomeText(outcome);
  summary.chineseMeaning = OutcomeMeaning(outcome, TextSet::Chinese);
  summary.fromVersion = outcome.versionBefore;
  if (outcome.kind == UpdateOutcomeKind::Success || outcome.kind == UpdateOutcomeKind::VersionMismatch)
    summary.toVersion = outcome.versionAfter;
  summary.blocksRewritten = outcome.blocksRewritten;
  summary.seconds = outcome.seconds;
  return summary;
}

ControllerSummary SummaryOfPreflight(std::string location, std::string path, const PreflightOutcome& preflight,
                                     TextSource& texts) {
  ControllerSummary summary;
  summary.location = std::move(location);
  summary.path = std::move(path);
  summary.outcome = OutcomeWord(preflight.kind);
  summary.text = preflight.kind == PreflightOutcomeKind::WorkerNotStarted
                     ? kUpdateErrorText
                     : PreflightOutcomeText(preflight, texts).value_or("");
  summary.imageVersion = preflight.header.VersionValue();
  summary.chineseMeaning = NotUpdatedMeaning(preflight.kind, TextSet::Chinese);
  return summary;
}

std::string FormatSummaryLine(const ControllerSummary& summary, TextSet set) {
  char figures[96];
  std::snprintf(figures, sizeof figures,
                _n("  %u block rewritten  %.1f s", "  %u blocks rewritten  %.1f s", summary.blocksRewritten),
                summary.blocksRewritten, summary.seconds);
  std::string line = (summary.location.empty() ? summary.path : summary.location) + "  " +
                     (set == TextSet::Chinese && !summary.chineseMeaning.empty() ? summary.chineseMeaning
                                                                                 : summary.outcome) +
                     "  " +
                     VersionOrUnknown(summary.fromVersion) + " -> " + VersionOrUnknown(summary.toVersion) + figures;
  const std::string text = OneLine(summary.text);
  if (!text.empty()) line += "  " + text;
  return line;
}

nlohmann::json SummaryToJson(const ControllerSummary& summary) {
  return {
      {"location", summary.location.empty() ? nlohmann::json(nullptr) : nlohmann::json(summary.location)},
      {"path", summary.path},
      {"succeeded", summary.succeeded},
      {"outcome", summary.outcome},
      {"text", summary.text},
      {"fromVersion", VersionOrNull(summary.fromVersion)},
      {"toVersion", VersionOrNull(summary.toVersion)},
      {"imageVersion", FormatVersionValue(summary.imageVersion)},
      {"blocksRewritten", summary.blocksRewritten},
      {"seconds", std::round(summary.seconds * 1000.0) / 1000.0},
  };
}

nlohmann::json SummariesToJson(const std::vector<ControllerSummary>& summaries) {
  nlohmann::json array = nlohmann::json::array();
  for (const ControllerSummary& summary : summaries) array.push_back(SummaryToJson(summary));
  return array;
}

}  // namespace ombrix::cli
