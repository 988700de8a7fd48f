// flash --all (and flash --json): every selected controller's pre-flight check, one
// confirmation for all of them, then one worker each, in parallel, through the same core as a
// single flash; at the end one summary line (or JSON object) per controller.
#include <algorithm>

#include "cli/terminal/json_output.h"
#include "cli/commands/commands.h"
#include "cli/commands/run_image.h"
#include "cli/controllers/controller_selection.h"
#include "cli/controllers/controller_wait.h"
#include "cli/commands/exit_codes.h"
#include "cli/terminal/interrupt_guard.h"
#include "cli/controllers/parallel_update.h"
#include "cli/terminal/terminal_ports.h"
#include "shared/version_text.h"
#include "cli/translation/translate.h"
#include "update/outcome_meanings.h"

namespace ombrix::cli {
namespace {

constexpr const char* kPrompt = N_("Update these controllers now? [y/N] ");

std::string Confirmation(const std::vector<AttachedController>& controllers,
                         const std::vector<PreflightOutcome>& checked, const FirmwareHeader& header, TextSet set) {
  const std::string imageVersion = FormatVersionWithBeta(header.version, header.beta);
  std::string text = FormatText(_("Firmware %s for:\n"), imageVersion.c_str());
  for (std::size_t i = 0; i < controllers.size(); ++i) {
    text += "  " + DisplayName(controllers[i]) + "  ";
    text += checked[i].kind == PreflightOutcomeKind::Passed
                ? FormatVersionValue(checked[i].deviceVersion) + " -> " + imageVersion
                : NotUpdatedMeaning(checked[i].kind, set);
    text += "\n";
  }
  return text;
}

}  // namespace

int RunFlashSeveral(const CommandContext& context, DeviceSource& source, const FlashOptions& options) {
  Console& console = context.console;
  // With --json, stdout carries the JSON alone; everything else goes to stderr.
  TerminalMessages messages(
      console, MessageOptions{.assumeYes = options.assumeYes, .toStderr = options.json, .prompt = _(kPrompt), .quiet = options.quiet});
  TerminalTexts texts(console, context.texts, context.verbose);

  // The one read of the image for every controller (a manifest's has been read and checked
  // already); an image that cannot be used is refused once, as a single flash refuses it.
  const RunImage image = LoadRunImage(context, messages, options.image, options.checkedImage);
  if (!image.Usable()) return image.exitCode;
  const FirmwareHeader header = image.bytes.Header();

  if (options.wait.count() > 0) {
    source.StartWatching();
    WaitForController(source, source.Hid(), console, options.wait);
  }
  const Selection selection = SelectControllers(context, source, options.device, SelectionScope{.all = options.all, .toStderr = options.json, .distinct = options.all});
  if (selection.controllers.empty()) return selection.exitCode;

  std::vector<std::string> names;
  for (const AttachedController& controller : selection.controllers) names.push_back(DisplayName(controller));
  ParallelProgress progress(console, source.Time(), names, ProgressModeFor(options.quiet, options.json));
  ParallelUpdate update(source.Hid(), source.Time(), texts, progress, selection.controllers);
  const std::vector<PreflightOutcome>& checked = update.Examine(image.path, image.bytes);
  const auto passed = [](const PreflightOutcome& o) { return o.kind == PreflightOutcomeKind::Passed; };
  const bool anyPassed = std::any_of(checked.begin(), checked.end(), passed);
  if (anyPassed && messages.ShowMessageBox(Confirmation(selection.controllers, checked, header, context.texts), nullptr,
                                           MessageButtons::OkCancel) == MessageAnswer::Cancel)
    return kExitCancelled;

  std::vector<ControllerSummary> summaries;
  {
    for (std::size_t i = 0; i < checked.size(); ++i)
      if (!passed(checked[i])) progress.Skip(i, NotUpdatedMeaning(checked[i].kind, context.texts));
    std::optional<InterruptGuard> guard;  // a stray Ctrl-C must not break any of them off half way
    if (anyPassed) {
      guard.emplace();
      progress.Start();
    }
    summaries = update.Run();
    progress.Stop();
  }

  if (options.json) {
    WriteJsonDocument(console, SummariesToJson(summaries));
  } else {
    std::string text;
    for (const ControllerSummary& summary : summaries) text += FormatSummaryLine(summary, context.texts) + "\n";
    console.Out(text);
  }
  // None could be updated: the code a single flash gives for why (the first one's reason).
  if (!anyPassed) return ExitCodeFor(checked.front());
  const bool allSucceeded =
      std::all_of(summaries.begin(), summaries.end(), [](const ControllerSummary& s) { return s.succeeded; });
  return allSucceeded ? kExitSuccess : kExitUpdateFailed;
}

}  // namespace ombrix::cli
