#pragma once
// Is a supported boot loader attached? The answer as a value; what it enables is the caller's.
#include <cstdint>
#include <string>
#include <vector>

#include "device/boot_loader_port.h"
#include "device/device_search.h"

namespace ombrix {

// What a detection found.
struct Detection {
  bool supported = false;          // a boot loader answered the product id query with 0xC3BE
  std::uint16_t usbProductId = 0;  // the boot product id it was found under; 0 when none was
  std::string location{};          // where it is plugged in; empty when the backend does not say
  // When none was supported: the boot loader interfaces the searches could not open (see
  // UnopenedInterface), why a controller that is plugged in was not found.
  std::vector<UnopenedInterface> unopened{};

  explicit operator bool() const { return supported; }
};

class DeviceDetection {
 public:
  // The link must outlive the detection.
  explicit DeviceDetection(BootLoaderPort& link) : m_link(link) {}

  // Probes each of g_bootProductIds in order: the search, then GetDevicePid on the device
  // found (a failure told to the link's notices), which is closed before it goes on. Supported
  // at the first that answers 0xC3BE (the later ones are not probed); otherwise unsupported,
  // with what the searches could not open.
  Detection Detect();

 private:
  BootLoaderPort& m_link;
};

}  // namespace ombrix
