#pragma once
// CHid: report I/O and the interface search over the HID backend. Keeps no state of its own
// beyond the backend it talks to; every operation acts only on the handle passed to it.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "device/device_ids.h"
#include "ports/hid_backend.h"

namespace ombrix {

inline constexpr std::chrono::milliseconds kWriteTimeout{10};
inline constexpr std::chrono::milliseconds kReadTimeout{3000};

// The writes of one exchange that had not ended within their 10 ms. They belong to the
// exchange (SendCommand, GetDeviceVersion) that issued them; destroying this cancels each and
// awaits its end, so an exchange declares it first and returns with nothing in flight.
class PendingWrites {
 public:
  PendingWrites() = default;
  PendingWrites(const PendingWrites&) = delete;
  PendingWrites& operator=(const PendingWrites&) = delete;
  ~PendingWrites();
  void Adopt(std::unique_ptr<PendingWrite> write);
  std::size_t Count() const { return m_writes.size(); }

 private:
  std::vector<std::unique_ptr<PendingWrite>> m_writes;
};

// The ids a search looks for: this vendor id with any of these product ids.
struct WantedIds {
  std::uint16_t vendorId = 0;
  std::span<const std::uint16_t> productIds{};
  bool Match(const UsbIds& ids) const;
};

// Any boot loader: the boot vendor id with any of the boot product ids.
inline constexpr WantedIds kAnyBootLoader{.vendorId = kBootVendorId, .productIds = g_bootProductIds};

// An interface the search opened and read the ids of.
struct OpenedInterface {
  DeviceHandle device;
  const std::string& path;
  std::uint16_t vendorId;
  std::uint16_t productId;
  const std::string& location;  // where its device is plugged in; empty when the list does not say
};

// Which interfaces a search may open at all; a field left empty does not narrow it.
struct DeviceChoice {
  std::string location{};  // only an interface the list places at this location
  std::string path{};      // only the interface with exactly this path
};

class CHid {
 public:
  explicit CHid(HidBackend& backend) : m_backend(&backend) {}
  virtual ~CHid() = default;

  // Writes `count` bytes as one output report. 1 when the write ended within 10 ms, else -1.
  // A write still in flight is handed to `pending`.
  int WriteReport(DeviceHandle device, const std::uint8_t* bytes, std::size_t count, PendingWrites& pending);

  // Throws away the input reports waiting on this handle (see HidBackend::DiscardInput).
  void DiscardInput(DeviceHandle device);

  // Reads one input report into `buffer` (`count` bytes). 1 when one arrived within 3000 ms,
  // else -1 (the read was cancelled and has ended).
  // `status` (optional) receives how the read ended, to tell a read that waited out its time
  // from one whose device is gone.
  int ReadReport(DeviceHandle device, std::uint8_t* buffer, std::size_t count, IoStatus* status = nullptr);

  // Searches the HID interfaces (indices 0..127, USB interface 2 only, first match by index)
  // for one with these ids. 1 and the open handle in *device when found (the caller owns it);
  // 0 and kNoDevice otherwise. Every handle it opened and did not deliver is closed.
  int FindDevice(DeviceHandle* device, std::uint16_t vendorId, std::uint16_t productId);
  // The same search among the interfaces `choice` allows (no other one is opened);
  // `foundLocation` (may be null) receives the location of the one delivered, empty when the
  // list does not say or none was found.
  int FindDevice(DeviceHandle* device, std::uint16_t vendorId, std::uint16_t productId, const DeviceChoice& choice,
                 std::string* foundLocation = nullptr);

  // The search's walk: indices 0..127 whatever the list's length, a detail record that cannot
  // be read ends it. Only an interface the list gives as USB interface 2 is opened (one whose
  // number the list does not know is not), and not one whose ids the list knows and `wanted`
  // does not match, nor one that `choice` rules out. Each interface that opens and whose ids,
  // read from the open interface, match `wanted` goes to `take`, which returns true to keep it:
  // the walk then ends and returns that handle (the caller owns it). Every other handle is
  // closed before the walk goes on. kNoDevice when none was kept.
  DeviceHandle WalkInterfaces(const WantedIds& wanted, const std::function<bool(const OpenedInterface&)>& take,
                              const DeviceChoice& choice = {});

  // Closes a handle that FindDevice delivered; kNoDevice is ignored.
  void CloseDevice(DeviceHandle device);

  HidBackend& Backend() { return *m_backend; }

 private:
  HidBackend* m_backend;
};

// Owns one device handle and closes it when it goes. Moving leaves kNoDevice behind.
class UniqueDevice {
 public:
  UniqueDevice() = default;
  UniqueDevice(CHid& hid, DeviceHandle device) : m_hid(&hid), m_device(device) {}
  UniqueDevice(UniqueDevice&& other) noexcept : m_hid(other.m_hid), m_device(other.Release()) {}
  UniqueDevice& operator=(UniqueDevice&& other) noexcept;
  UniqueDevice(const UniqueDevice&) = delete;
  UniqueDevice& operator=(const UniqueDevice&) = delete;
  ~UniqueDevice() { Reset(); }

  DeviceHandle Get() const { return m_device; }
  DeviceHandle Release();
  void Reset();

 private:
  CHid* m_hid = nullptr;
  DeviceHandle m_device = kNoDevice;
};

}  // namespace ombrix
