/*
 * Finds boot loaders by their USB ids, asks each for its product id, and sets the update button by
 * the answer.
 */
#include "device/device_detection.h"

#include "device/device_ids.h"

namespace ombrix {

bool DeviceDetection::SupportedControllerAttached() {
  for (const std::uint16_t productId : g_bootProductIds) {
    DeviceHandle found = kNoDevice;
    // Delivers one interface per product id: after a wrong answer the next id is tried, not
    // another device with this one.
    m_link.m_hid.FindDevice(&found, kBootVendorId, productId);
    if (found == kNoDevice) continue;
    ProductIdReply answer;
    {
      const UniqueDevice device(m_link.m_hid, found);  // closed before we go on, whatever it answers
      answer = m_link.GetDevicePid(device.Get());
    }
    if (answer.exchange.Answered() && answer.productId == kExpectedProductIdAnswer) return true;
  }
  return false;
}

void DeviceDetection::DetectDevice() { m_controls.EnableUpdateButton(SupportedControllerAttached()); }

}  // namespace ombrix
