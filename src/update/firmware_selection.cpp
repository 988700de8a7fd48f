#include "update/firmware_selection.h"

#include <array>
#include <cstring>

#include "device/device_ids.h"

namespace ombrix {

FirmwareSelection::FirmwareSelection(const Ports& ports) : UpdateProcedure(ports) {}

void FirmwareSelection::OnUsbUpdate() { CheckAndStart(); }

PreflightOutcome FirmwareSelection::CheckAndStart() {
  PreflightOutcome outcome;
  // The running worker reads m_header and m_firmwarePath throughout its update; a second click
  // must not rewrite them, whatever the button shows.
  if (m_updateRunning) {
    outcome.kind = PreflightOutcomeKind::UpdateRunning;
    return outcome;
  }
  const Ports& ports = GetPorts();
  // Every stop that has something to say says it through the one place that words outcomes.
  const auto stop = [&ports](const PreflightOutcome& ended) {
    if (const std::optional<std::string> text = PreflightOutcomeText(ended, *ports.texts))
      ports.messages->ShowMessageBox(*text, nullptr, MessageButtons::Ok);
    return ended;
  };

  ports.controls->HideDoneLabel();
  const std::string filter = LoadText(*ports.texts, TextId::FileType) + kFilterPattern;
  // A folder that does not fit the buffer is not passed on half-filled: the chooser then starts
  // where it likes.
  const std::optional<std::filesystem::path> folder = ports.chooser->CurrentFolder(kFolderBufferChars);
  const std::optional<std::filesystem::path> choice = ports.chooser->ChooseFile(filter, folder);
  if (!choice) return outcome;  // NothingChosen
  m_firmwarePath = *choice;
  outcome.image = *choice;

  // Read into a local first: a file we refuse leaves the header of the last good one in place.
  std::array<std::uint8_t, kFirmwareHeaderSize> headerBytes{};
  std::uint64_t fileSize = 0;
  const ImageRead read = ports.imageFile->Read(m_firmwarePath, 0, headerBytes, &fileSize);
  if (read == ImageRead::OpenFailed) {  // held open elsewhere or gone: silently, as ever
    outcome.kind = PreflightOutcomeKind::FileNotOpened;
    return outcome;
  }
  std::memcpy(&outcome.header, headerBytes.data(), headerBytes.size());
  outcome.fileSize = fileSize;
  // The worker would otherwise program bytes the file does not have.
  if (read != ImageRead::Ok || fileSize < kFirmwareHeaderSize + std::uint64_t{outcome.header.imageSize}) {
    outcome.kind = PreflightOutcomeKind::ImageRefused;
    outcome.refusal = read != ImageRead::Ok ? ImageRefusal::TooShort : ImageRefusal::Incomplete;
    return stop(outcome);
  }
  m_header = outcome.header;

  DeviceHandle found = kNoDevice;
  m_hid.FindDevice(&found, kBootVendorId, g_bootProductIds[0]);
  UniqueDevice device(m_hid, found);
  // Confirming an update with nothing to update would start a worker that silently does
  // nothing and leave the button disabled: tell the user instead.
  if (device.Get() == kNoDevice) {
    outcome.kind = PreflightOutcomeKind::NoController;
    return stop(outcome);
  }

  outcome.controllerProductId = GetDevicePid(device.Get());
  if (std::uint32_t{outcome.controllerProductId} != std::uint32_t{m_header.productId}) {
    outcome.kind = PreflightOutcomeKind::OtherProduct;
    return stop(outcome);
  }

  m_deviceVersion = GetDeviceVersion(device.Get());
  outcome.deviceVersion = m_deviceVersion;
  const std::string currentLabel = LoadText(*ports.texts, TextId::CurrentVersion);
  const std::string imageLabel = LoadText(*ports.texts, TextId::ImageVersion);
  const std::string question = FormatConfirmation(imageLabel, currentLabel, m_header, m_deviceVersion);
  const std::string caption = LoadText(*ports.texts, TextId::Title);
  if (ports.messages->ShowMessageBox(question, &caption, MessageButtons::OkCancel) == MessageAnswer::Cancel) {
    ports.texts->DebugOutput(kCancelDebugLine);
    outcome.kind = PreflightOutcomeKind::Cancelled;
    return outcome;
  }

  // Marked before the worker exists, so no detection or click in between can slip in.
  m_updateRunning = true;
  ports.worker->HandOverDevice(device.Get());
  ports.controls->EnableUpdateButton(false);
  if (ports.worker->StartWorker()) {
    device.Release();  // the worker owns it now
    outcome.kind = PreflightOutcomeKind::Started;
    return outcome;
  }
  // No worker: the handle is still ours, and nobody else will end this update.
  device.Reset();
  m_updateRunning = false;
  outcome.kind = PreflightOutcomeKind::WorkerNotStarted;
  stop(outcome);
  DetectDevice();
  return outcome;
}

void FirmwareSelection::OnUpdateEnded() {
  m_updateRunning = false;
  DetectDevice();
}

}  // namespace ombrix
