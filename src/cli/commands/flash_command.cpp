// flash IMAGE: the update button's handler of the dialog, run unchanged over terminal ports.
// The image argument stands in for the file chooser, the terminal for the message boxes and
// the progress bar, and a thread that we join for the worker. The exit code is read from the
// outcomes of the pre-flight check and of the update.
#include <chrono>
#include <optional>
#include <utility>

#include "cli/terminal/json_output.h"
#include "cli/commands/commands.h"
#include "cli/controllers/controller_selection.h"
#include "cli/controllers/controller_wait.h"
#include "cli/progress/differing_blocks.h"
#include "cli/commands/exit_codes.h"
#include "cli/terminal/interrupt_guard.h"
#include "cli/commands/preflight_notes.h"
#include "cli/commands/flash_summary.h"
#include "cli/progress/single_update_line.h"
#include "cli/terminal/terminal_components.h"
#include "cli/terminal/thread_worker.h"
#include "update/firmware_selection.h"
#include "update/outcome_meanings.h"

namespace ombrix::cli {

namespace {

// With --json, stdout carries the summary of the controller alone, as flash --all writes one
// for each; an image that cannot be opened or used, and a declined confirmation, are told on
// stderr and by the exit code only, as there.
bool SummaryDue(PreflightOutcomeKind kind) {
  return kind != PreflightOutcomeKind::FileNotOpened && kind != PreflightOutcomeKind::FileUnreadable &&
         kind != PreflightOutcomeKind::ImageRefused &&
         kind != PreflightOutcomeKind::Cancelled && kind != PreflightOutcomeKind::NothingChosen;
}

}  // namespace

int RunFlash(const CommandContext& context, DeviceSource& source, const FlashOptions& options) {
  if (options.all) return RunFlashSeveral(context, source, options);
  Console& console = context.console;
  // With --json, stdout carries the summary alone; everything else goes to stderr.
  TerminalMessages messages(
      console, MessageOptions{.assumeYes = options.assumeYes, .toStderr = options.json, .quiet = options.quiet});
  ProgressDisplay progress(console, source.Time(), ProgressModeFor(options.quiet, options.json));
  ImageArgument chooser(options.image);
  TerminalTexts texts(console, context.texts, context.verbose);
  TerminalNotices notices(messages, progress);
  TerminalComponents components(CommandPorts{.hid = source.Hid(), .clock = source.Time(), .texts = texts,
                                             .messages = messages, .progress = progress, .notices = notices});
  UpdateComponents& parts = components.parts;
  // A manifest's image has been read and checked already: the update takes those bytes, under
  // the path the chooser gives.
  if (!options.checkedImage.Empty())
    if (const std::optional<std::filesystem::path> path = chooser.ChooseFile({}, std::nullopt))
      parts.source.Hold(*path, options.checkedImage);

  std::optional<UpdateOutcome> updateOutcome;
  double seconds = 0;
  // The worker runs the job the button's handler handed over, the controller's device in it.
  const bool compareFirst = source.ComparesBeforeUpdate();
  ThreadWorkerStarter worker([&parts, &updateOutcome, &progress, &seconds, compareFirst](UpdateJob job) {
    const auto start = std::chrono::steady_clock::now();
    // The comparison at the start tells how many blocks differ, for the time left.
    const std::uint32_t imageSize = job.Header().imageSize;
    progress.Begin(compareFirst ? CountDifferingBlocks(parts, job, [&progress, imageSize](const Block& block) {
      progress.Comparing(block, BlockCount(imageSize));
    })
                                : std::nullopt);
    updateOutcome = parts.procedure.Run(std::move(job));
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  });
  std::optional<InterruptGuard> guard;
  worker.onStart = [&guard] { guard.emplace(); };
  FirmwareSelection selection(parts, chooser, worker);

  if (options.wait.count() > 0) {
    // Before the first search, so that a controller plugged in meanwhile is not missed.
    source.StartWatching();
    WaitForController(source, parts.ports.hid, console, options.wait);
  }
  // The controller is taken before the check when it is named, or when the summary must say
  // where it is; the check then searches for that one alone.
  std::optional<AttachedController> chosen;
  if (!options.device.empty() || options.json) {
    const Selection asked = SelectControllers(context, source, options.device, SelectionScope{.toStderr = options.json});
    if (asked.controllers.empty()) return asked.exitCode;
    chosen = asked.controllers.front();
    parts.state.m_deviceChoice = ChoiceOf(*chosen);
  }

  const PreflightOutcome preflight = selection.CheckAndStart();
  const bool ran = worker.Join();
  guard.reset();
  if (ran) {
    parts.session.OnUpdateEnded();
    // The result box stays the product's English; a Chinese reader is told what it means.
    if (updateOutcome && context.texts == TextSet::Chinese) {
      const std::string meaning = OutcomeMeaning(*updateOutcome, TextSet::Chinese);
      if (!meaning.empty()) options.json ? console.Err(meaning) : console.Out(meaning);
    }
  } else ExplainPreflight(context, preflight, options.image);
  const int exitCode = !ran ? ExitCodeFor(preflight) : updateOutcome ? ExitCodeFor(*updateOutcome) : kExitUpdateFailed;

  if (options.json && chosen && (ran || SummaryDue(preflight.kind))) {
    PreflightOutcome stopped = preflight;
    if (ran && !updateOutcome) stopped.kind = PreflightOutcomeKind::WorkerNotStarted;
    const ControllerSummary summary =
        updateOutcome ? SummaryOfUpdate(chosen->location, chosen->path, *updateOutcome,
                                        preflight.header.VersionValue(), seconds)
                      : SummaryOfPreflight(chosen->location, chosen->path, stopped, texts);
    WriteJsonDocument(console, SummariesToJson({summary}));
  }
  return exitCode;
}

}  // namespace ombrix::cli
