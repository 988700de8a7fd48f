// HidDevice and HidBackend::Open: the one owner of an open interface, over the backend's
// operations.
#include <utility>

#include "ports/hid_backend.h"

namespace ombrix {

OpenResult HidBackend::Open(const std::string& path) {
  OpenResult result;
  const DeviceHandle handle = OpenPath(path, result.error);
  if (handle == kNoDevice) {
    // A backend that failed without saying why still failed.
    if (result.error.kind == HidError::Kind::None) result.error.kind = HidError::Kind::Failed;
    return result;
  }
  result.error = {};
  result.device = HidDevice(*this, handle);
  return result;
}

HidDevice::HidDevice(HidDevice&& other) noexcept
    : m_backend(std::exchange(other.m_backend, nullptr)), m_handle(std::exchange(other.m_handle, kNoDevice)) {}

HidDevice& HidDevice::operator=(HidDevice&& other) noexcept {
  if (this != &other) {
    Close();
    m_backend = std::exchange(other.m_backend, nullptr);
    m_handle = std::exchange(other.m_handle, kNoDevice);
  }
  return *this;
}

std::optional<UsbIds> HidDevice::GetAttributes() const {
  UsbIds ids;
  if (m_backend == nullptr || !m_backend->GetAttributes(m_handle, ids.vendorId, ids.productId)) return std::nullopt;
  return ids;
}

IoStatus HidDevice::Write(std::span<const std::uint8_t> report, std::chrono::milliseconds timeout,
                          std::unique_ptr<PendingWrite>& pending) const {
  if (m_backend == nullptr) return IoStatus::Gone;
  return m_backend->Write(m_handle, report, timeout, pending);
}

void HidDevice::DiscardInput() const {
  if (m_backend != nullptr) m_backend->DiscardInput(m_handle);
}

IoStatus HidDevice::Read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) const {
  if (m_backend == nullptr) return IoStatus::Gone;
  return m_backend->Read(m_handle, buffer, timeout);
}

void HidDevice::Close() {
  HidBackend* backend = std::exchange(m_backend, nullptr);
  const DeviceHandle handle = std::exchange(m_handle, kNoDevice);
  if (backend != nullptr) backend->Close(handle);
}

}  // namespace ombrix
