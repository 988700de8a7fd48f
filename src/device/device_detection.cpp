// The detection of a supported boot loader.
#include "device/device_detection.h"

#include "device/device_ids.h"

namespace ombrix {

Detection DeviceDetection::Detect() {
  for (const std::uint16_t productId : g_bootProductIds) {
    std::optional<FoundDevice> found = m_link.FindDevice(kBootVendorId, productId).found;
    if (!found) continue;
    const ProductIdReply answer = m_link.GetDevicePid(found->device);
    found->device.Close();  // before we go on, whatever it answered
    if (answer.exchange.Answered() && answer.productId == kExpectedProductIdAnswer)
      return {.supported = true, .usbProductId = productId, .location = found->location};
  }
  return {};
}

}  // namespace ombrix
