// What a stopped pre-flight check leaves unsaid on a terminal: nodes not opened, the file's error.
#include "cli/commands/preflight_notes.h"

#include "cli/commands/open_failure.h"
#include "update/outcome_meanings.h"

namespace ombrix::cli {

void ExplainPreflight(const CommandContext& context, const PreflightOutcome& outcome,
                      const std::filesystem::path& image) {
  if (outcome.kind == PreflightOutcomeKind::NoController) {
    const std::string advice = UnopenedAdvice(outcome.unopened);
    if (!advice.empty()) context.console.Err(advice);
  }
  if (outcome.kind == PreflightOutcomeKind::FileNotOpened) context.console.Err(DescribeOpenFailure(image));
  // The refusal of another product's image is the product's English; a Chinese reader is told
  // what it means.
  if (outcome.kind == PreflightOutcomeKind::OtherProduct && context.texts == TextSet::Chinese)
    context.console.Err(NotUpdatedMeaning(outcome.kind, TextSet::Chinese));
}

}  // namespace ombrix::cli
