#include "update/preflight_check.h"

#include <array>
#include <cstring>

#include "device/device_ids.h"
#include "update/image_description.h"
#include "update/outcome_texts.h"

namespace ombrix {

void PreflightCheck::Show(const PreflightOutcome& outcome) {
  if (const std::optional<std::string> text = PreflightOutcomeText(outcome, m_texts)) m_link.ShowMessage(text->c_str());
}

bool PreflightCheck::Examine(const std::filesystem::path& image, PreflightOutcome& outcome, UniqueDevice& device) {
  const auto stop = [this, &outcome](PreflightOutcomeKind kind) {
    outcome.kind = kind;
    Show(outcome);
    return false;
  };
  m_state.m_firmwarePath = image;
  outcome.image = image;

  // Read into a local first: a file we refuse leaves the header of the last good one in place.
  std::array<std::uint8_t, kFirmwareHeaderSize> headerBytes{};
  std::uint64_t fileSize = 0;
  const ImageRead read = m_imageFile.Read(m_state.m_firmwarePath, 0, headerBytes, &fileSize);
  // Held open elsewhere or gone: silently, as ever.
  if (read == ImageRead::OpenFailed) return stop(PreflightOutcomeKind::FileNotOpened);
  std::memcpy(&outcome.header, headerBytes.data(), headerBytes.size());
  outcome.fileSize = fileSize;
  // The worker would otherwise program bytes the file does not have.
  if (const ImageRefusal refusal = ImageDescription{read, outcome.header, fileSize}.Refusal();
      refusal != ImageRefusal::None) {
    outcome.refusal = refusal;
    return stop(PreflightOutcomeKind::ImageRefused);
  }
  m_state.m_header = outcome.header;

  DeviceHandle found = kNoDevice;
  m_link.m_hid.FindDevice(&found, kBootVendorId, g_bootProductIds[0], m_state.m_deviceChoice,
                          &m_state.m_deviceLocation);
  device = UniqueDevice(m_link.m_hid, found);
  // Confirming an update with nothing to update would start a worker that silently does
  // nothing and leave the button disabled: tell the user instead.
  if (device.Get() == kNoDevice) return stop(PreflightOutcomeKind::NoController);

  outcome.controllerProductId = m_link.GetDevicePid(device.Get());
  if (std::uint32_t{outcome.controllerProductId} != std::uint32_t{m_state.m_header.productId}) {
    stop(PreflightOutcomeKind::OtherProduct);
    device.Reset();
    return false;
  }

  m_state.m_deviceVersion = m_link.GetDeviceVersion(device.Get());
  outcome.deviceVersion = m_state.m_deviceVersion;
  return true;
}

}  // namespace ombrix
