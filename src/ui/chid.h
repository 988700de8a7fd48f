#pragma once
// CHid: the dialog's names for report I/O and the interface search, with the results it has
// always read (1 for success, 0 or -1 otherwise), over the device layer's values. The core
// never includes this; it works with HidDevice and FindDevice directly.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "device/device_search.h"
#include "device/exchange.h"
#include "ports/hid_backend.h"

class CHid {
 public:
  // The backend must outlive it.
  explicit CHid(ombrix::HidBackend& backend) : m_backend(&backend) {}

  // Writes `count` bytes as one output report. 1 when the write ended within 10 ms, else -1.
  // A write still in flight is handed to `pending`.
  int WriteReport(const ombrix::HidDevice& device, const std::uint8_t* bytes, std::size_t count,
                  ombrix::PendingWrites& pending) {
    std::unique_ptr<ombrix::PendingWrite> stillPending;
    const ombrix::IoStatus status =
        device.Write(std::span<const std::uint8_t>(bytes, count), ombrix::kWriteTimeout, stillPending);
    pending.Adopt(std::move(stillPending));
    return status == ombrix::IoStatus::Done ? 1 : -1;
  }

  // Throws away the input reports waiting on this device (see HidDevice::DiscardInput).
  void DiscardInput(const ombrix::HidDevice& device) { device.DiscardInput(); }

  // Reads one input report into `buffer` (`count` bytes). 1 when one arrived within 3000 ms,
  // else -1; `status` (optional) receives how the read ended.
  int ReadReport(const ombrix::HidDevice& device, std::uint8_t* buffer, std::size_t count,
                 ombrix::IoStatus* status = nullptr) {
    const ombrix::IoStatus ended = device.Read(std::span<std::uint8_t>(buffer, count), ombrix::kReadTimeout);
    if (status != nullptr) *status = ended;
    return ended == ombrix::IoStatus::Done ? 1 : -1;
  }

  // The search (ombrix::FindDevice): 1 and the device in *device when found (the caller holds
  // it); 0 and an empty *device otherwise. `foundLocation` (may be null) receives where the
  // one found is plugged in, empty when the list does not say or none was found.
  int FindDevice(ombrix::HidDevice* device, std::uint16_t vendorId, std::uint16_t productId,
                 const ombrix::DeviceChoice& choice = {}, std::string* foundLocation = nullptr) {
    if (foundLocation != nullptr) foundLocation->clear();
    if (device == nullptr) return 0;
    std::optional<ombrix::FoundDevice> found = ombrix::FindDevice(*m_backend, vendorId, productId, choice).found;
    *device = found ? std::move(found->device) : ombrix::HidDevice();
    if (found && foundLocation != nullptr) *foundLocation = std::move(found->location);
    return found ? 1 : 0;
  }

  // Closes a device FindDevice delivered; an empty one is left as it is.
  void CloseDevice(ombrix::HidDevice& device) { device.Close(); }

 private:
  ombrix::HidBackend* m_backend;
};
