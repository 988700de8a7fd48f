#pragma once
// CHid: the dialog's HID access, held by value as m_hid. Every report the dialog's exchanges
// send or receive goes through its WriteReport and ReadReport (the core's exchange decides the
// waits and the tries), and the dialog's searches through its FindDevice. It keeps nothing
// between calls but the backend it searches.
#include <chrono>
#include <cstdint>
#include <memory>
#include <utility>

#include "device/device_search.h"
#include "device/report_port.h"
#include "device/reports.h"
#include "ports/hid_backend.h"

class CHid final : public ombrix::ReportPort {
 public:
  // The backend must outlive it.
  explicit CHid(ombrix::HidBackend& backend) : m_backend(&backend) {}
  ~CHid() override = default;
  CHid(const CHid&) = delete;
  CHid& operator=(const CHid&) = delete;

  // One output report on `device`, waiting at most `wait` (the exchange's 10 ms): Done (the
  // write of 1) when it ended in time; otherwise TimedOut with the write, still in flight, handed
  // to `pending`, which the exchange ends before it returns; Gone.
  ombrix::IoStatus WriteReport(const ombrix::HidDevice& device, const ombrix::Report& report,
                               std::chrono::milliseconds wait, std::unique_ptr<ombrix::PendingWrite>& pending) override {
    return device.Write(report, wait, pending);
  }
  // One input report from `device`, waiting at most `wait` (the exchange's 3000 ms): Done (the
  // read of 1) when one arrived; TimedOut once the read has been cancelled and has ended; Gone.
  ombrix::IoStatus ReadReport(const ombrix::HidDevice& device, ombrix::Report& report,
                              std::chrono::milliseconds wait) override {
    return device.Read(report, wait);
  }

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
