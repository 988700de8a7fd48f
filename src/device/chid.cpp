#include "device/chid.h"

#include <algorithm>
#include <span>
#include <string>

#include "device/device_ids.h"

namespace ombrix {

PendingWrites::~PendingWrites() {
  // Each PendingWrite cancels its write and awaits its end as it goes; oldest first.
  for (auto& write : m_writes) write.reset();
}

void PendingWrites::Adopt(std::unique_ptr<PendingWrite> write) {
  if (write) m_writes.push_back(std::move(write));
}

bool WantedIds::Match(const UsbIds& ids) const {
  return ids.vendorId == vendorId && std::find(productIds.begin(), productIds.end(), ids.productId) != productIds.end();
}

int CHid::WriteReport(DeviceHandle device, const std::uint8_t* bytes, std::size_t count, PendingWrites& pending) {
  std::unique_ptr<PendingWrite> stillPending;
  const IoStatus status =
      m_backend->Write(device, std::span<const std::uint8_t>(bytes, count), kWriteTimeout, stillPending);
  // A write that has not ended is not cancelled here: the exchange reads its answer meanwhile
  // and ends the write before it returns.
  pending.Adopt(std::move(stillPending));
  return status == IoStatus::Done ? 1 : -1;
}

void CHid::DiscardInput(DeviceHandle device) {
  if (device != kNoDevice) m_backend->DiscardInput(device);
}

int CHid::ReadReport(DeviceHandle device, std::uint8_t* buffer, std::size_t count, IoStatus* status) {
  const IoStatus ended = m_backend->Read(device, std::span<std::uint8_t>(buffer, count), kReadTimeout);
  if (status != nullptr) *status = ended;
  return ended == IoStatus::Done ? 1 : -1;
}

int CHid::FindDevice(DeviceHandle* device, std::uint16_t vendorId, std::uint16_t productId) {
  return FindDevice(device, vendorId, productId, DeviceChoice{});
}

int CHid::FindDevice(DeviceHandle* device, std::uint16_t vendorId, std::uint16_t productId, const DeviceChoice& choice,
                     std::string* foundLocation) {
  if (foundLocation != nullptr) foundLocation->clear();
  if (device == nullptr) return 0;
  const std::uint16_t productIds[] = {productId};
  // First match by index wins.
  *device = WalkInterfaces(
      {.vendorId = vendorId, .productIds = productIds},
      [foundLocation](const OpenedInterface& found) {
        if (foundLocation != nullptr) *foundLocation = found.location;
        return true;
      },
      choice);
  return *device == kNoDevice ? 0 : 1;
}

DeviceHandle CHid::WalkInterfaces(const WantedIds& wanted, const std::function<bool(const OpenedInterface&)>& take,
                                  const DeviceChoice& choice) {
  const std::unique_ptr<InterfaceList> interfaces = m_backend->ListInterfaces();
  if (!interfaces) return kNoDevice;

  // All 128 indices are tried whatever the list length: a gap in the list does not end it.
  for (std::uint32_t index = 0; index < kMaxInterfaceIndex; ++index) {
    InterfaceDescription described;
    const InterfaceList::Entry entry = interfaces->GetInterface(index, described);
    if (entry == InterfaceList::Entry::Missing || entry == InterfaceList::Entry::AllocationFailed) continue;
    if (entry == InterfaceList::Entry::DetailFailed) return kNoDevice;  // ends the walk, even if later ones match

    // The boot loader is interface 2 of the composite device; an interface whose number the
    // list cannot tell is never taken for it.
    if (described.interfaceNumber != kBootInterfaceNumber) continue;
    // Ids the list knows without opening only spare us opening what cannot match; they never
    // stand in for the ids the open interface gives.
    if (described.ids && !wanted.Match(*described.ids)) continue;
    // Another controller with the same ids is never taken for the one chosen: nothing of it is
    // opened.
    if (!choice.path.empty() && described.path != choice.path) continue;
    if (!choice.location.empty() && described.location != choice.location) continue;
    const DeviceHandle opened = m_backend->Open(described.path);
    if (opened == kNoDevice) continue;
    UsbIds ids;
    if (m_backend->GetAttributes(opened, ids.vendorId, ids.productId) && wanted.Match(ids) &&
        take({opened, described.path, ids.vendorId, ids.productId, described.location}))
      return opened;  // the caller owns it now
    m_backend->Close(opened);
  }
  return kNoDevice;
}

void CHid::CloseDevice(DeviceHandle device) {
  if (device != kNoDevice) m_backend->Close(device);
}

UniqueDevice& UniqueDevice::operator=(UniqueDevice&& other) noexcept {
  if (this != &other) {
    Reset();
    m_hid = other.m_hid;
    m_device = other.Release();
  }
  return *this;
}

DeviceHandle UniqueDevice::Release() {
  const DeviceHandle device = m_device;
  m_device = kNoDevice;
  return device;
}

void UniqueDevice::Reset() {
  if (m_device != kNoDevice && m_hid != nullptr) m_hid->CloseDevice(m_device);
  m_device = kNoDevice;
}

}  // namespace ombrix
