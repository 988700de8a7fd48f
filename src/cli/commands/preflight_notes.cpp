// What a stopped pre-flight check or a failed update leaves unsaid on a terminal: nodes not
// opened, the file's error, and the core's plain words with the next step.
#include "cli/commands/preflight_notes.h"

#include <cstdio>

#include "cli/commands/open_failure.h"
#include "cli/translation/translate.h"
#include "update/failure_words.h"
#include "update/outcome_texts.h"

namespace ombrix::cli {
namespace {

std::string WithoutLastLineFeed(std::string text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace

std::optional<std::string> ShownPreflightText(const PreflightOutcome& outcome, TextSource& texts) {
  if (outcome.kind == PreflightOutcomeKind::NoController) return std::nullopt;
  return PreflightOutcomeText(outcome, texts);
}

std::string PreflightWords(const PreflightOutcome& outcome, TextSet set) {
  std::string words = PreflightFailureWords(outcome, set).Text();
  // How the command line itself shows a controller in boot mode, when it does not see one.
  if (outcome.kind == PreflightOutcomeKind::NoController && outcome.unopened.empty())
    words += _("ombrix-update list shows each controller in boot mode it finds, one line each: its location, its "
               "path, its USB ids and the version it reports.");
  return WithoutLastLineFeed(std::move(words));
}

std::string UpdateWords(const UpdateOutcome& report, TextSet set) {
  return WithoutLastLineFeed(UpdateFailureWords(report, set).Text());
}

std::string ReportFigures(const UpdateOutcome& report) {
  char address[16];
  std::snprintf(address, sizeof address, "0x%06x", static_cast<unsigned>(report.address));
  return FormatText(_("report: outcome %1$s, step %2$s, block %3$s, %4$u of %5$u blocks rewritten, %6$llu bytes, "
                      "%7$.1f s, %8$u tries without an answer, %9$u commands failed"),
                    OutcomeWord(report.kind), PhaseWord(report.phase), address, report.blocksRewritten, report.blocks,
                    static_cast<unsigned long long>(report.bytesRewritten), report.seconds, report.notices.noAnswer,
                    report.notices.commandsFailed);
}

void ExplainPreflight(const CommandContext& context, const PreflightOutcome& outcome,
                      const std::filesystem::path& image) {
  if (outcome.kind == PreflightOutcomeKind::NoController) {
    const std::string advice = UnopenedAdvice(outcome.unopened);
    if (!advice.empty()) context.console.Err(advice);
  }
  if (outcome.kind == PreflightOutcomeKind::FileNotOpened) context.console.Err(DescribeOpenFailure(image));
  if (const std::string words = PreflightWords(outcome, context.texts); !words.empty()) context.console.Err(words);
}

}  // namespace ombrix::cli
