#include "update/firmware_selection.h"

#include "update/outcome_texts.h"

namespace ombrix {

PreflightOutcome FirmwareSelection::CheckAndStart() {
  PreflightOutcome outcome;
  UpdateSession& session = m_parts.session;
  const UpdatePorts& ports = m_parts.ports;
  // The running worker reads m_header and m_firmwarePath throughout its update; a second click
  // must not rewrite them, whatever the button shows.
  if (session.IsUpdateRunning()) {
    outcome.kind = PreflightOutcomeKind::UpdateRunning;
    return outcome;
  }

  ports.controls.HideDoneLabel();
  const std::string filter = LoadText(ports.texts, TextId::FileType) + kFilterPattern;
  // A folder that does not fit the buffer is not passed on half-filled: the chooser then starts
  // where it likes.
  const std::optional<std::filesystem::path> folder = m_chooser.CurrentFolder(kFolderBufferChars);
  const std::optional<std::filesystem::path> choice = m_chooser.ChooseFile(filter, folder);
  if (!choice) return outcome;  // NothingChosen

  UniqueDevice device;
  if (!m_parts.preflight.Examine(*choice, outcome, device)) return outcome;

  const UpdateState& state = m_parts.state;
  const std::string currentLabel = LoadText(ports.texts, TextId::CurrentVersion);
  const std::string imageLabel = LoadText(ports.texts, TextId::ImageVersion);
  const std::string question = FormatConfirmation(imageLabel, currentLabel, state.m_header, state.m_deviceVersion);
  const std::string caption = LoadText(ports.texts, TextId::Title);
  if (ports.messages.ShowMessageBox(question, &caption, MessageButtons::OkCancel) == MessageAnswer::Cancel) {
    ports.texts.DebugOutput(kCancelDebugLine);
    outcome.kind = PreflightOutcomeKind::Cancelled;
    return outcome;
  }

  session.MarkRunning();
  m_worker.HandOverDevice(device.Get());
  ports.controls.EnableUpdateButton(false);
  if (m_worker.StartWorker()) {
    device.Release();  // the worker owns it now
    outcome.kind = PreflightOutcomeKind::Started;
    return outcome;
  }
  // No worker: the handle is still ours, and nobody else will end this update.
  device.Reset();
  session.MarkNotRunning();
  outcome.kind = PreflightOutcomeKind::WorkerNotStarted;
  ports.messages.ShowMessageBox(*PreflightOutcomeText(outcome, ports.texts), nullptr, MessageButtons::Ok);
  session.DetectDevice();
  return outcome;
}

}  // namespace ombrix
