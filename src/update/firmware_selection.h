#pragma once
// The update button's handler: choose an image, run the pre-flight check, confirm, and hand
// over to the worker.
#include <cstddef>

#include "ports/file_chooser.h"
#include "ports/message_sink.h"
#include "ports/text_source.h"
#include "ports/worker_starter.h"
#include "update/update_components.h"
#include "update/update_outcome.h"

namespace ombrix {

inline constexpr std::size_t kFolderBufferChars = 256;

// Shows the box of a pre-flight outcome that has one (PreflightOutcomeText): no caption of our
// own, so the box bears the application's title, and one OK button. Waits for it.
void ShowPreflightBox(const PreflightOutcome& outcome, MessageSink& messages, TextSource& texts);

// Asks whether to update, with both versions of a check that passed (caption text 6, OK/Cancel);
// on Cancel the texts port hears OnConfirmationCancelled. True on OK. Waits for the box.
bool AskConfirmation(const PreflightOutcome& passed, MessageSink& messages, TextSource& texts);

class FirmwareSelection {
 public:
  // Every reference must outlive the handler. Interface thread only.
  FirmwareSelection(UpdateComponents& parts, FileChooser& chooser, WorkerStarter& worker)
      : m_parts(parts), m_chooser(chooser), m_worker(worker) {}

  // The click on the update button. Does nothing while an update runs (UpdateRunning).
  // Otherwise, on the interface thread: hides the done label, lets the user choose an image
  // (the chooser is given text 3, which names the image files; NothingChosen when none is
  // chosen), and runs the pre-flight check on it (PreflightCheck::Examine, searching where
  // state.m_deviceChoice allows), records it in the state (RecordPreflight) and, when it
  // stopped, shows its box (ShowPreflightBox) and returns its outcome. Asks for confirmation with
  // both versions (caption text 6, OK/Cancel; Cancel: the texts port hears
  // OnConfirmationCancelled, Cancelled). On OK marks the update running, hands the job (the
  // controller's device, the image as the check read it, the version, the location) to the worker
  // port, disables the button and starts the worker (Started); if no worker starts, shows
  // " update error  \n" and runs DetectDevice (WorkerNotStarted). Every device it opened and
  // did not hand over is closed when it returns. Waits for every box it shows.
  PreflightOutcome CheckAndStart();

  // The dialog's form: CheckAndStart, with the outcome left to its boxes.
  void OnUsbUpdate() { CheckAndStart(); }

 private:
  UpdateComponents& m_parts;
  FileChooser& m_chooser;
  WorkerStarter& m_worker;
};

}  // namespace ombrix
