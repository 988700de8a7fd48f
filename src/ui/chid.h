#pragma once
// CHid: the dialog's HID access, held by value as m_hid. Its FindDevice is the core's search
// with the result the dialog reads (1 or 0, the handle delivered); it keeps nothing between
// calls but the backend it searches.
#include <cstdint>
#include <utility>

#include "device/device_search.h"
#include "ports/hid_backend.h"

class CHid {
 public:
  // The backend must outlive it.
  explicit CHid(ombrix::HidBackend& backend) : m_backend(&backend) {}
  virtual ~CHid() = default;
  CHid(const CHid&) = delete;
  CHid& operator=(const CHid&) = delete;

  // The search (ombrix::FindDevice) among the interfaces `choice` allows: 1 and the device
  // opened in *device (the caller holds it) when one matched; 0 and an empty *device
  // otherwise. `search` (may be null) receives the rest of what the search saw: where the one
  // found is plugged in and each boot loader interface it could not open (its device, when
  // one was found, is the one delivered in *device). A null `device` closes what was found.
  int FindDevice(ombrix::HidDevice* device, std::uint16_t vendorId, std::uint16_t productId,
                 const ombrix::DeviceChoice& choice = {}, ombrix::DeviceSearch* search = nullptr) {
    ombrix::DeviceSearch result = ombrix::FindDevice(*m_backend, vendorId, productId, choice);
    const int found = result.found ? 1 : 0;
    if (device != nullptr) *device = found != 0 ? std::move(result.found->device) : ombrix::HidDevice();
    if (search != nullptr) *search = std::move(result);
    return found;
  }

 private:
  ombrix::HidBackend* m_backend;
};
