#pragma once
// What the detection and the check of a controller ask of the boot loader: the search for its
// interface and the two identification queries. DeviceLink is the core's implementation, which
// ombrix-update and the page use; the dialog implements it with its own names (CHid's
// FindDevice on m_hid, its GetDevicePid and GetDeviceVersion), which forward to a DeviceLink.
#include <cstdint>

#include "device/device_search.h"
#include "device/exchange.h"

namespace ombrix {

class BootLoaderPort {
 public:
  virtual ~BootLoaderPort() = default;

  // The search (see ombrix::FindDevice): the first interface with these ids that `choice`
  // allows, opened, with each boot loader interface it could not open. The caller holds it.
  virtual DeviceSearch FindDevice(std::uint16_t vendorId, std::uint16_t productId, const DeviceChoice& choice) = 0;
  // Command 8; a failed exchange (also for an empty device) has been told to the implementation's
  // notices when it returns.
  virtual ProductIdReply GetDevicePid(const HidDevice& device) = 0;
  // The version request, 5 tries; tells nothing.
  virtual VersionReply GetDeviceVersion(const HidDevice& device) = 0;

 protected:
  BootLoaderPort() = default;
  BootLoaderPort(const BootLoaderPort&) = default;
  BootLoaderPort& operator=(const BootLoaderPort&) = default;
};

}  // namespace ombrix
