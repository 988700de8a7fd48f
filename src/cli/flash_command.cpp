// flash IMAGE: the update button's handler of the dialog, run unchanged over terminal ports.
// The image argument stands in for the file chooser, the terminal for the message boxes and
// the progress bar, and a thread that we join for the worker. The exit code is read from the
// outcomes of the pre-flight check and of the update.
#include <optional>
#include <utility>

#include "cli/commands.h"
#include "cli/controller_selection.h"
#include "cli/controller_wait.h"
#include "cli/differing_blocks.h"
#include "cli/exit_codes.h"
#include "cli/interrupt_guard.h"
#include "cli/preflight_notes.h"
#include "cli/progress_display.h"
#include "cli/terminal_ports.h"
#include "cli/thread_worker.h"
#include "cli/translation/translate.h"
#include "firmware/std_image_file.h"
#include "update/firmware_selection.h"

namespace ombrix::cli {

int RunFlash(const CommandContext& context, DeviceSource& source, const FlashOptions& options) {
  if (options.all || options.json) return RunFlashSeveral(context, source, options);
  Console& console = context.console;
  StdImageFile imageFile;
  TerminalMessages messages(console, options.assumeYes, false, _("Update the controller now? [y/N] "), options.quiet);
  const ProgressMode mode = options.quiet                   ? ProgressMode::Quiet
                            : Console::StdoutIsTerminal() ? ProgressMode::Bar
                                                          : ProgressMode::Plain;
  ProgressDisplay progress(console, source.Time(), mode);
  ImageArgument chooser(options.image);
  TerminalTexts texts(console, context.texts, context.verbose);
  NoControls controls;
  TerminalNotices notices(messages, progress);
  UpdateComponents parts(UpdatePorts{.hid = source.Hid(), .imageFile = imageFile, .messages = messages,
                                     .progress = progress, .controls = controls, .texts = texts,
                                     .clock = source.Time(), .notices = notices});

  std::optional<UpdateOutcome> updateOutcome;
  // The worker runs the job the button's handler handed over, the controller's handle in it.
  ThreadWorkerStarter worker([&parts, &updateOutcome, &progress](UpdateJob job) {
    // The comparison at the start tells how many blocks differ, for the time left.
    const std::uint32_t imageSize = job.header.imageSize;
    progress.Begin(CountDifferingBlocks(parts, job, [&progress, imageSize](const Block& block) {
      progress.Comparing(block, BlockCount(imageSize));
    }));
    updateOutcome = parts.procedure.Run(std::move(job));
  });
  std::optional<InterruptGuard> guard;
  worker.onStart = [&guard] { guard.emplace(); };
  FirmwareSelection selection(parts, chooser, worker);

  if (options.wait.count() > 0) {
    // Before the first search, so that a controller plugged in meanwhile is not missed.
    source.StartWatching();
    WaitForController(source, parts.link.m_hid, console, options.wait);
  }
  if (!options.device.empty()) {
    const Selection asked = SelectControllers(context, source, options.device, false, false);
    if (asked.controllers.empty()) return asked.exitCode;
    parts.state.m_deviceChoice = ChoiceOf(asked.controllers.front());
  }

  const PreflightOutcome preflight = selection.CheckAndStart();
  if (worker.Join()) {
    guard.reset();
    parts.session.OnUpdateEnded();
    return updateOutcome ? ExitCodeFor(*updateOutcome) : kExitUpdateFailed;
  }
  guard.reset();
  ExplainPreflight(context, source, preflight, options.image);
  return ExitCodeFor(preflight);
}

}  // namespace ombrix::cli
