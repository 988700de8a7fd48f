#pragma once
// The core's device link: the exchange with the boot loader over the device's own reports and
// its two identification queries, the failures told to a notices port, and the search over the
// link's own backend. What ombrix-update, the page and the core's own update run on.
#include <cstdint>
#include <functional>
#include <optional>

#include "device/boot_loader_port.h"
#include "device/command_exchange.h"
#include "device/device_search.h"
#include "device/exchange.h"
#include "ports/device_notices.h"
#include "ports/exchange_result.h"
#include "ports/hid_backend.h"

namespace ombrix {

class DeviceLink final : public BootLoaderPort, public CommandExchange {
 public:
  // `notices` hears of every try of SendCommand that brought no answer and of every failed
  // product id query; both must outlive the link.
  DeviceLink(HidBackend& hid, DeviceNotices& notices) : m_hid(hid), m_notices(notices) {}

  // ExchangeCommand, each try without an answer told to `tries` (may be null).
  ExchangeResult SendCommand(const HidDevice& device, std::uint32_t command, std::uint16_t length,
                             std::uint32_t param1, std::uint32_t param2, const std::uint8_t* data,
                             std::uint8_t* answer, ExchangeNotices* tries) override {
    return ExchangeCommand(device, command, length, param1, param2, data, answer, tries);
  }

  // Command 8 (its tries told). A failed exchange (also for an empty device) is told to the
  // notices (ProductIdQuery) before it returns.
  ProductIdReply GetDevicePid(const HidDevice& device) override { return ombrix::GetDevicePid(*this, device, m_notices); }

  // The version request, 5 tries. Tells the notices nothing.
  VersionReply GetDeviceVersion(const HidDevice& device) override { return ombrix::GetDeviceVersion(device); }

  // The search (see FindDevice, WalkInterfaces) over the link's backend.
  DeviceSearch FindDevice(std::uint16_t vendorId, std::uint16_t productId, const DeviceChoice& choice) override {
    return ombrix::FindDevice(m_hid, vendorId, productId, choice);
  }
  DeviceSearch FindDevice(std::uint16_t vendorId, std::uint16_t productId) { return FindDevice(vendorId, productId, {}); }
  DeviceSearch WalkInterfaces(const WantedIds& wanted, const std::function<bool(const FoundDevice&)>& take,
                              const DeviceChoice& choice = {}) {
    return ombrix::WalkInterfaces(m_hid, wanted, take, choice);
  }

  DeviceNotices& Notices() { return m_notices; }
  HidBackend& Backend() { return m_hid; }

 private:
  HidBackend& m_hid;
  DeviceNotices& m_notices;
};

}  // namespace ombrix
