// flash --all: every selected controller's check, one confirmation for all of them, then one
// thread each, in parallel, running the same per-controller update as a single flash; at the
// end one summary line (or JSON object) per controller.
#include <algorithm>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "cli/terminal/json_output.h"
#include "cli/commands/commands.h"
#include "cli/commands/run_image.h"
#include "cli/controllers/controller_selection.h"
#include "cli/controllers/controller_wait.h"
#include "cli/commands/exit_codes.h"
#include "cli/terminal/interrupt_guard.h"
#include "cli/controllers/controller_update.h"
#include "cli/progress/several_update_lines.h"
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

// "2 updated, 1 failed, 1 not updated.": the end of the summary, counted from the same values.
std::string Tally(const std::vector<ControllerSummary>& summaries, const std::vector<PreflightOutcome>& checked) {
  int updated = 0;
  int failed = 0;
  int notUpdated = 0;
  for (std::size_t i = 0; i < summaries.size(); ++i) {
    if (checked[i].kind != PreflightOutcomeKind::Passed) ++notUpdated;
    else ++(summaries[i].Succeeded() ? updated : failed);
  }
  return FormatText(_("%d updated, %d failed, %d not updated."), updated, failed, notUpdated);
}

}  // namespace

int RunFlashSeveral(const CommandContext& context, DeviceSource& source, const FlashOptions& options) {
  Console& console = context.console;
  // With --json, stdout carries the JSON alone; everything else goes to stderr.
  TerminalTexts texts(console, context.texts, context.verbose);

  // The one read of the image for every controller (a manifest's has been read and checked
  // already); an image that cannot be used is refused once, as a single flash refuses it.
  const RunImage image = LoadRunImage(context, options.json, options.image, options.checkedImage);
  if (!image.Usable()) return image.exitCode;
  const FirmwareHeader header = image.bytes.Header();

  if (options.wait.count() > 0) {
    source.StartWatching();
    WaitForController(source, source.Hid(), console, options.wait);
  }
  const Selection selection = SelectControllers(context, source, options.device, SelectionScope{.all = options.all, .distinct = options.all});
  if (selection.controllers.empty()) return selection.exitCode;
  const std::vector<AttachedController>& attached = selection.controllers;

  std::vector<std::string> names;
  for (const AttachedController& controller : attached) names.push_back(DisplayName(controller));
  ParallelProgress progress(console, source.Time(), names, ProgressModeFor(options.quiet, options.json));
  // Each controller on sinks of its own (its progress and notices in its slot); they share
  // the backend, the clock and the image, all safe to use from several threads.
  std::vector<std::unique_ptr<ControllerUpdate>> controllers;
  std::vector<PreflightOutcome> checked;
  for (std::size_t i = 0; i < attached.size(); ++i) {
    controllers.push_back(std::make_unique<ControllerUpdate>(source.Hid(), source.Time(), progress.Sink(i),
                                                             progress.Notices(i), ChoiceOf(attached[i])));
    // The checks in turn, on this thread; those that pass keep their controller open.
    checked.push_back(controllers.back()->Check(image.path, image.bytes));
  }
  const auto passed = [](const PreflightOutcome& o) { return o.kind == PreflightOutcomeKind::Passed; };
  const bool anyPassed = std::any_of(checked.begin(), checked.end(), passed);
  if (anyPassed &&
      !Confirm(console,
               ConfirmOptions{.assumeYes = options.assumeYes, .prompt = _(kPrompt), .quiet = options.quiet},
               Confirmation(attached, checked, header, context.texts)))
    return kExitCancelled;

  std::vector<bool> notStarted(controllers.size(), false);
  {
    for (std::size_t i = 0; i < checked.size(); ++i)
      if (!passed(checked[i])) progress.Skip(i, NotUpdatedMeaning(checked[i].kind, context.texts));
    std::optional<InterruptGuard> guard;  // a stray Ctrl-C must not break any of them off half way
    if (anyPassed) {
      guard.emplace();
      progress.Start();
    }
    {
      // One thread each, at once; a controller that fails does not stop the others.
      std::vector<std::jthread> workers;
      for (std::size_t i = 0; i < controllers.size(); ++i) {
        if (!controllers[i]->Passed()) continue;
        ControllerUpdate& one = *controllers[i];
        try {
          workers.emplace_back([&one, &progress, i] {
            progress.Begin(i);
            one.Run();
          });
        } catch (const std::system_error&) {
          notStarted[i] = true;  // its controller is closed with the rest below
        }
      }
    }  // every worker has ended here
    progress.Stop();
  }

  std::vector<ControllerSummary> summaries;
  for (std::size_t i = 0; i < controllers.size(); ++i)
    summaries.push_back(controllers[i]->Summary(attached[i].location, attached[i].path, texts, notStarted[i]));
  if (options.json) {
    WriteJsonDocument(console, SummariesToJson(summaries));
  } else {
    std::string text;
    for (const ControllerSummary& summary : summaries) text += FormatSummaryLine(summary, context.texts) + "\n";
    // --quiet: the summary lines alone.
    console.Out(options.quiet ? text : text + Tally(summaries, checked));
  }
  // Then, for a person, what each failure means and what to do: on stderr, as a single flash.
  for (const ControllerSummary& summary : summaries)
    if (const std::string words = SummaryWords(summary, context.texts); !words.empty()) console.Err(words);
  // None could be updated: the code a single flash gives for why (the first one's reason).
  if (!anyPassed) return ExitCodeFor(checked.front());
  const bool allSucceeded =
      std::all_of(summaries.begin(), summaries.end(), [](const ControllerSummary& s) { return s.Succeeded(); });
  return allSucceeded ? kExitSuccess : kExitUpdateFailed;
}

}  // namespace ombrix::cli
