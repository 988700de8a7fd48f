#include "update/preflight_check.h"

#include <utility>

#include "device/device_ids.h"
#include "update/outcome_texts.h"

namespace ombrix {

void PreflightCheck::Show(const PreflightOutcome& outcome) {
  // No caption of our own: the box shows the application's title, with one OK button.
  if (const std::optional<std::string> text = PreflightOutcomeText(outcome, m_texts))
    m_messages.ShowMessageBox(*text, nullptr, MessageButtons::Ok);
}

PreflightResult PreflightCheck::Examine(const std::filesystem::path& image) {
  PreflightResult result;
  PreflightOutcome& outcome = result.outcome;
  const auto stop = [this, &result](PreflightOutcomeKind kind) {
    result.outcome.kind = kind;
    Show(result.outcome);
    result.device.Close();  // after the box, as the refusal has always closed it
    return std::move(result);
  };
  m_state.m_firmwarePath = image;
  outcome.image = image;

  // The one read of this update. Into a local first: a file we refuse leaves the last good
  // image in place.
  const ImageLoad load = m_source.Load(m_state.m_firmwarePath);
  // Held open elsewhere or gone: silently, as ever.
  if (load.description.read == ImageRead::OpenFailed) return stop(PreflightOutcomeKind::FileNotOpened);
  outcome.header = load.description.header;
  outcome.fileSize = load.description.fileSize;
  // The worker would otherwise program bytes the file does not have.
  if (const ImageRefusal refusal = load.description.Refusal(); refusal != ImageRefusal::None) {
    outcome.refusal = refusal;
    return stop(PreflightOutcomeKind::ImageRefused);
  }
  if (!load.Loaded()) return stop(PreflightOutcomeKind::FileUnreadable);
  m_state.m_header = outcome.header;
  m_state.m_image = load.image;
  result.image = load.image;

  std::optional<FoundDevice> found = m_link.FindDevice(kBootVendorId, g_bootProductIds[0], m_state.m_deviceChoice);
  // Confirming an update with nothing to update would start a worker that silently does
  // nothing and leave the button disabled: tell the user instead.
  if (!found) return stop(PreflightOutcomeKind::NoController);
  result.device = std::move(found->device);
  outcome.location = std::move(found->location);

  // A query that failed has told its notice and answers 0, which is compared like any id.
  outcome.controllerProductId = m_link.GetDevicePid(result.device).productId;
  if (std::uint32_t{outcome.controllerProductId} != std::uint32_t{m_state.m_header.productId})
    return stop(PreflightOutcomeKind::OtherProduct);

  m_state.m_deviceVersion = m_link.GetDeviceVersion(result.device).version;
  outcome.deviceVersion = m_state.m_deviceVersion;
  outcome.kind = PreflightOutcomeKind::Passed;
  return result;
}

}  // namespace ombrix
