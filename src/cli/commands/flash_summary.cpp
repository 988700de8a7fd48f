// One controller's summary of flash or check, as a line of text or as a JSON object.
#include "cli/commands/flash_summary.h"

#include <cstdio>

#include "cli/commands/preflight_notes.h"
#include "shared/report_json.h"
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
  // A run of blanks is only remembered here and written in front of the next visible character.
  // That way a run at the end is never written, and one at the start is dropped because the line
  // is still empty: "\n a \n b\n" becomes "a b". Only the space and the line feed count as blanks;
  // a tab or a carriage return is kept as it is.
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

}  // namespace

// Without a report this is nullopt even if the check filled in a device version, so the line shows
// "?" and the JSON null for a controller whose update never ran.
std::optional<std::uint32_t> ControllerSummary::FromVersion() const {
  if (!report) return std::nullopt;
  return report->versionBefore;
}

std::optional<std::uint32_t> ControllerSummary::ToVersion() const {
  if (!report) return std::nullopt;
  return VersionAfter(*report);
}

// The report goes first: once the update has run, the check's kind only says that it was allowed
// to start, not how it ended.
const char* ControllerSummary::Word() const { return report ? OutcomeWord(report->kind) : OutcomeWord(checked.kind); }

ControllerSummary SummaryOf(std::string location, std::string path, const PreflightOutcome& checked,
                            const std::optional<UpdateOutcome>& report, TextSource& texts) {
  ControllerSummary summary{.location = std::move(location), .path = std::move(path), .checked = checked,
                            .report = report, .text = {}};
  // The order matters: a report decides the text whatever the check said, and a worker that could
  // not be started gets the fixed update error text. Only the last case asks `texts`; an outcome
  // that has no text there leaves the field empty.
  if (report) summary.text = UpdateOutcomeText(*report);
  else if (checked.kind == PreflightOutcomeKind::WorkerNotStarted) summary.text = kUpdateErrorText;
  else summary.text = PreflightOutcomeText(checked, texts).value_or("");
  return summary;
}

std::string FormatSummaryLine(const ControllerSummary& summary, TextSet set) {
  const std::uint32_t rewritten = summary.BlocksRewritten();
  // The count is passed twice: the first chooses between singular and plural, the second is
  // printed. A controller without a report still gets the figures, as "0 blocks rewritten  0.0 s"
  // in English.
  const std::string figures =
      FormatText(_n("  %u block rewritten  %.1f s", "  %u blocks rewritten  %.1f s", rewritten), rewritten,
                 summary.Seconds());
  // In Chinese what the outcome means stands in place of its word.
  const std::string meaning = set != TextSet::Chinese ? std::string()
                              : summary.report    ? OutcomeMeaning(*summary.report, TextSet::Chinese)
                                                  : NotUpdatedMeaning(summary.checked.kind, TextSet::Chinese);
  // A path stands in for an unknown location, and the stable word for a missing meaning, as in
  // English, where `meaning` is always empty.
  std::string line = (summary.location.empty() ? summary.path : summary.location) + "  " +
                     (meaning.empty() ? std::string(summary.Word()) : meaning) + "  " +
                     VersionOrUnknown(summary.FromVersion()) + " -> " + VersionOrUnknown(summary.ToVersion()) + figures;
  const std::string text = OneLine(summary.text);
  if (!text.empty()) line += "  " + text;
  return line;
}

// The naming line is added only when there are words to follow, so callers can test the result for
// empty and print nothing.
std::string SummaryWords(const ControllerSummary& summary, TextSet set) {
  if (summary.Succeeded()) return {};
  const std::string words = summary.report ? UpdateWords(*summary.report, set) : PreflightWords(summary.checked, set);
  if (words.empty()) return {};
  return (summary.location.empty() ? summary.path : summary.location) + ":\n" + words;
}

nlohmann::json SummaryToJson(const ControllerSummary& summary) {
  // The update's report, when it ran, with its own keys; the check's outcome else.
  nlohmann::json json = summary.report ? ReportJson(*summary.report)
                                       : nlohmann::json{
                                             {"succeeded", false},
                                             {"outcome", summary.Word()},
                                             {"fromVersion", nullptr},
                                             {"toVersion", nullptr},
                                             {"imageVersion", FormatVersionValue(summary.ImageVersion())},
                                             {"blocksRewritten", 0},
                                             {"seconds", 0.0},
                                         };
  // These three keys are set after either branch, so they are there with and without a report. The
  // text keeps its line feeds here, unlike in the summary line.
  json["location"] = summary.location.empty() ? nlohmann::json(nullptr) : nlohmann::json(summary.location);
  json["path"] = summary.path;
  json["text"] = summary.text;
  return json;
}

nlohmann::json SummariesToJson(const std::vector<ControllerSummary>& summaries) {
  // Made an array explicitly, so that no summaries give [] and not null.
  nlohmann::json array = nlohmann::json::array();
  for (const ControllerSummary& summary : summaries) array.push_back(SummaryToJson(summary));
  return array;
}

}  // namespace ombrix::cli
