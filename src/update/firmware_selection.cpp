// The update button's handler: an image chosen, checked, confirmed and handed to the worker.
#include "update/firmware_selection.h"

#include <optional>
#include <string>
#include <utility>

#include "update/outcome_texts.h"
#include "update/update_job.h"

namespace ombrix {

void ShowPreflightBox(const PreflightOutcome& outcome, MessageSink& messages, TextSource& texts) {
  if (const std::optional<std::string> text = PreflightOutcomeText(outcome, texts))
    messages.ShowMessageBox(*text, nullptr, MessageButtons::Ok);
}

bool AskConfirmation(const PreflightOutcome& passed, MessageSink& messages, TextSource& texts) {
  const std::string currentLabel = LoadText(texts, TextId::CurrentVersion);
  const std::string imageLabel = LoadText(texts, TextId::ImageVersion);
  const std::string question = FormatConfirmation(imageLabel, currentLabel, passed.header, passed.deviceVersion);
  const std::string caption = LoadText(texts, TextId::Title);
  if (messages.ShowMessageBox(question, &caption, MessageButtons::OkCancel) == MessageAnswer::Ok) return true;
  texts.OnConfirmationCancelled();
  return false;
}

PreflightOutcome FirmwareSelection::CheckAndStart() {
  UpdateSession& session = m_parts.session;
  const UpdatePorts& ports = m_parts.ports;
  // The running worker's dialog shows m_header and m_firmwarePath as its own; a second click
  // must not rewrite them, whatever the button shows.
  if (session.IsUpdateRunning()) return PreflightOutcome{.kind = PreflightOutcomeKind::UpdateRunning};

  ports.controls.HideDoneLabel();
  // A folder that does not fit the buffer is not passed on half-filled: the chooser then starts
  // where it likes.
  const std::optional<std::filesystem::path> folder = m_chooser.CurrentFolder(kFolderBufferChars);
  const std::optional<std::filesystem::path> choice =
      m_chooser.ChooseFile(LoadText(ports.texts, TextId::FileType), folder);
  if (!choice) return PreflightOutcome{.kind = PreflightOutcomeKind::NothingChosen};

  PreflightResult checked = m_parts.preflight.Examine(*choice, m_parts.state.m_deviceChoice);
  RecordPreflight(checked, m_parts.state);
  PreflightOutcome outcome = checked.outcome;
  if (!checked.Passed()) {
    ShowPreflightBox(outcome, ports.messages, ports.texts);
    return outcome;
  }

  if (!AskConfirmation(outcome, ports.messages, ports.texts)) {
    outcome.kind = PreflightOutcomeKind::Cancelled;
    return outcome;  // the controller is closed on the way out
  }

  session.MarkRunning();
  m_worker.HandOver(std::move(*checked.job));
  ports.controls.EnableUpdateButton(false);
  if (m_worker.StartWorker()) {
    outcome.kind = PreflightOutcomeKind::Started;
    return outcome;
  }
  // No worker: the port has closed the controller, and nobody else will end this update.
  session.MarkNotRunning();
  outcome.kind = PreflightOutcomeKind::WorkerNotStarted;
  ShowPreflightBox(outcome, ports.messages, ports.texts);
  session.DetectDevice();
  return outcome;
}

}  // namespace ombrix
