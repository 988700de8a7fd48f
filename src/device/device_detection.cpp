// The detection of a supported boot loader.
#include "device/device_detection.h"

#include "device/device_ids.h"

namespace ombrix {

Detection DeviceDetection::Detect() {
  Detection none;
  for (const std::uint16_t productId : g_bootProductIds) {
    DeviceSearch search = m_link.FindDevice(kBootVendorId, productId, {});
    for (UnopenedInterface& unopened : search.unopened) none.unopened.push_back(std::move(unopened));
    std::optional<FoundDevice>& found = search.found;
    if (!found) continue;
    const ProductIdReply answer = m_link.GetDevicePid(found->device);
    found->device.Close();  // before we go on, whatever it answered
    if (answer.exchange.Answered() && answer.productId == kExpectedProductIdAnswer)
      return {.supported = true, .usbProductId = productId, .location = found->location, .unopened = {}};
  }
  return none;
}

}  // namespace ombrix
