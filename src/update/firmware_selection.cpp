#include "update/firmware_selection.h"

#include <array>
#include <cstring>

#include "device/device_ids.h"

namespace ombrix {
namespace {

// Localized texts by index.
constexpr int kFileTypeText = 3;
constexpr int kTitleText = 6;
constexpr int kNoControllerText = 11;
constexpr int kCurrentVersionText = 15;
constexpr int kImageNotRecognizedText = 17;
constexpr int kImageVersionText = 18;

}  // namespace

FirmwareSelection::FirmwareSelection(const Ports& ports) : UpdateProcedure(ports) {}

void FirmwareSelection::OnUsbUpdate() {
  // The running worker reads m_header and m_firmwarePath throughout its update; a second click
  // must not rewrite them, whatever the button shows.
  if (m_updateRunning) return;
  const Ports& ports = GetPorts();

  ports.controls->HideDoneLabel();
  const std::string filter = ports.texts->LoadLocalizedString(kFileTypeText) + kFilterPattern;
  // A folder that does not fit the buffer is not passed on half-filled: the chooser then starts
  // where it likes.
  const std::optional<std::filesystem::path> folder = ports.chooser->CurrentFolder(kFolderBufferChars);
  const std::optional<std::filesystem::path> choice = ports.chooser->ChooseFile(filter, folder);
  if (!choice) return;
  m_firmwarePath = *choice;

  // Read into a local first: a file we refuse leaves the header of the last good one in place.
  std::array<std::uint8_t, kFirmwareHeaderSize> headerBytes{};
  std::uint64_t fileSize = 0;
  const ImageRead read = ports.imageFile->Read(m_firmwarePath, 0, headerBytes, &fileSize);
  if (read == ImageRead::OpenFailed) return;  // held open elsewhere or gone: silently, as ever
  FirmwareHeader header;
  std::memcpy(&header, headerBytes.data(), headerBytes.size());
  // The worker would otherwise program bytes the file does not have.
  if (read != ImageRead::Ok || fileSize < kFirmwareHeaderSize + std::uint64_t{header.imageSize}) {
    const std::string refusal = ports.texts->LoadLocalizedString(kImageNotRecognizedText);
    ports.messages->ShowMessageBox(refusal, nullptr, MessageButtons::Ok);
    return;
  }
  m_header = header;

  DeviceHandle found = kNoDevice;
  m_hid.FindDevice(&found, kBootVendorId, g_bootProductIds[0], m_deviceChoice, &m_deviceLocation);
  UniqueDevice device(m_hid, found);
  // Confirming an update with nothing to update would start a worker that silently does
  // nothing and leave the button disabled: tell the user instead.
  if (device.Get() == kNoDevice) {
    const std::string advice = ports.texts->LoadLocalizedString(kNoControllerText);
    ports.messages->ShowMessageBox(advice, nullptr, MessageButtons::Ok);
    return;
  }

  const std::uint16_t controllerProductId = GetDevicePid(device.Get());
  if (std::uint32_t{controllerProductId} != std::uint32_t{m_header.productId}) {
    ports.messages->ShowMessageBox(FormatRefusal(m_header.productId, controllerProductId), nullptr,
                                   MessageButtons::Ok);
    return;
  }

  m_deviceVersion = GetDeviceVersion(device.Get());
  const std::string currentLabel = ports.texts->LoadLocalizedString(kCurrentVersionText);
  const std::string imageLabel = ports.texts->LoadLocalizedString(kImageVersionText);
  const std::string question = FormatConfirmation(imageLabel, currentLabel, m_header, m_deviceVersion);
  const std::string caption = ports.texts->LoadLocalizedString(kTitleText);
  if (ports.messages->ShowMessageBox(question, &caption, MessageButtons::OkCancel) == MessageAnswer::Cancel) {
    ports.texts->DebugOutput(kCancelDebugLine);
    return;
  }

  // Marked before the worker exists, so no detection or click in between can slip in.
  m_updateRunning = true;
  ports.worker->HandOverDevice(device.Get());
  ports.controls->EnableUpdateButton(false);
  if (ports.worker->StartWorker()) {
    device.Release();  // the worker owns it now
    return;
  }
  // No worker: the handle is still ours, and nobody else will end this update.
  device.Reset();
  m_updateRunning = false;
  ports.messages->ShowMessageBox(kUpdateErrorText, nullptr, MessageButtons::Ok);
  DetectDevice();
}

void FirmwareSelection::OnUpdateEnded() {
  m_updateRunning = false;
  DetectDevice();
}

}  // namespace ombrix
