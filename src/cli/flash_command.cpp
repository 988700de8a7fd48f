// flash IMAGE: the update button's handler of the dialog, run unchanged over terminal ports.
// The image argument stands in for the file chooser, the terminal for the message boxes and
// the progress bar, and a thread that we join for the worker.
#include <algorithm>
#include <optional>

#include "cli/commands.h"
#include "cli/controller_selection.h"
#include "cli/controller_wait.h"
#include "cli/core_texts.h"
#include "cli/exit_codes.h"
#include "cli/image_summary.h"
#include "cli/interrupt_guard.h"
#include "cli/progress_display.h"
#include "cli/terminal_ports.h"
#include "cli/thread_worker.h"
#include "firmware/std_image_file.h"
#include "update/firmware_selection.h"

namespace ombrix::cli {
namespace {

bool Shown(const std::vector<std::string>& texts, std::string_view text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

}  // namespace

int RunFlash(const CommandContext& context, DeviceSource& source, const FlashOptions& options) {
  if (options.all || options.json) return RunFlashSeveral(context, source, options);
  Console& console = context.console;
  StdImageFile imageFile;
  TerminalMessages messages(console, options.assumeYes);
  ProgressDisplay progress(console, Console::StdoutIsTerminal());
  ImageArgument chooser(options.image);
  TerminalTexts texts(console, context.texts, context.verbose);
  NoControls controls;

  FirmwareSelection* selection = nullptr;
  // The worker builds its job as the dialog's does: the handle handed over and a whole copy of
  // m_header, which nobody writes while it runs (the interface thread is joining it).
  ThreadWorkerStarter worker([&selection](DeviceHandle device) {
    selection->UpdateWorker(UpdateJob{device, selection->m_header, selection->m_deviceLocation});
  });
  std::optional<InterruptGuard> guard;
  worker.onStart = [&progress, &guard] {
    progress.Begin();
    guard.emplace();
  };

  FirmwareSelection update(Ports{.hid = &source.Hid(), .imageFile = &imageFile, .messages = &messages,
                                 .progress = &progress, .controls = &controls, .chooser = &chooser,
                                 .texts = &texts, .worker = &worker, .clock = &source.Time()});
  selection = &update;

  if (options.wait.count() > 0) {
    // Before the first search, so that a controller plugged in meanwhile is not missed.
    source.StartWatching();
    WaitForController(source, update.m_hid, console, options.wait);
  }
  if (!options.device.empty()) {
    const Selection asked = SelectControllers(context, source, options.device, false, false);
    if (asked.controllers.empty()) return asked.exitCode;
    update.m_deviceChoice = ChoiceOf(asked.controllers.front());
  }

  update.OnUsbUpdate();
  if (worker.Join()) {
    guard.reset();
    update.OnUpdateEnded();
    // The worker's last box is its result; only the success text is a success.
    const std::vector<std::string> shown = messages.Texts();
    return !shown.empty() && shown.back() == kUpdateSuccessText ? kExitSuccess : kExitUpdateFailed;
  }
  guard.reset();

  // No worker ran: how the pre-flight check ended.
  const std::vector<std::string> shown = messages.Texts();
  if (messages.Confirmation() == MessageAnswer::Cancel) return kExitCancelled;
  if (worker.StartAttempted()) return kExitUpdateFailed;  // confirmed, but no thread
  if (Shown(shown, LocalizedText(context.texts, kNoControllerText))) {
    const std::string advice = AccessAdvice(source.TakeDeniedBootLoaders());
    if (!advice.empty()) console.Err(advice);
    return kExitNoController;
  }
  // The handler stops without a word when the file cannot be opened; a terminal user needs one.
  if (shown.empty()) console.Err(DescribeOpenFailure(options.image));
  return kExitUsage;  // refused: not an image, too short, or for another product
}

}  // namespace ombrix::cli
