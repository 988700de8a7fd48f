#include "cli/commands/preflight_notes.h"

#include "cli/commands/open_failure.h"

namespace ombrix::cli {

void ExplainPreflight(const CommandContext& context, DeviceSource& source, const PreflightOutcome& outcome,
                      const std::filesystem::path& image) {
  if (outcome.kind == PreflightOutcomeKind::NoController) {
    const std::string advice = AccessAdvice(source.TakeDeniedBootLoaders());
    if (!advice.empty()) context.console.Err(advice);
  }
  if (outcome.kind == PreflightOutcomeKind::FileNotOpened) context.console.Err(DescribeOpenFailure(image));
}

}  // namespace ombrix::cli
