#include "device/device_detection.h"

#include "device/device_ids.h"

namespace ombrix {

DeviceDetection::DeviceDetection(const Ports& ports) : FlashCommands(ports) {}

void DeviceDetection::DetectDevice() {
  DialogControls* controls = GetPorts().controls;
  auto setButton = [controls](bool enabled) {
    if (controls != nullptr) controls->EnableUpdateButton(enabled);
  };
  // While a worker updates the controller, a second handle and a product id exchange beside its
  // commands could take its answers; the button stays disabled until the worker has ended.
  if (m_updateRunning) {
    setButton(false);
    return;
  }
  for (const std::uint16_t productId : g_bootProductIds) {
    DeviceHandle found = kNoDevice;
    m_hid.FindDevice(&found, kBootVendorId, productId);
    if (found == kNoDevice) continue;
    std::uint16_t answer = 0;
    {
      const UniqueDevice device(m_hid, found);  // closed before we go on, whatever it answers
      answer = GetDevicePid(device.Get());
    }
    if (answer == kExpectedProductIdAnswer) {
      setButton(true);
      return;
    }
  }
  setButton(false);
}

bool DeviceDetection::OnDeviceChange(std::uint32_t eventType, std::uintptr_t /*eventData*/) {
  switch (eventType & 0xFFFFU) {
    case kDbtDevNodesChanged:
    case kDbtDeviceArrival:
    case kDbtDeviceRemoveComplete:
      DetectDevice();
      break;
    default:
      break;
  }
  return true;
}

}  // namespace ombrix
